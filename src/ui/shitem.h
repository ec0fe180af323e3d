// Show items and the built-in pictures. TShowItem is the base of objects a
// button panel shows as a button; the built-in pictures (keyboard arrows,
// receipt marks, message-box symbols) are Qt resources handed out by number.
#pragma once

#include <QImage>

#include "core/data/showitem.h"
#include "core/data/sortcollection.h"

namespace vq {

// A built-in picture; its key colour (the bottom-left pixel) is transparent.
class TResBitmap : public tNewReusableBitmap {
 public:
  explicit TResBitmap(QImage image) : image_(std::move(image)) {}
  virtual ~TResBitmap() = default;
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return ++refs_; }
  int32_t _Release() override;
  int GetWidth() const override { return image_.width(); }
  int GetHeight() const override { return image_.height(); }
  const QImage& Image() const { return image_; }

 private:
  QImage image_;
  int refs_ = 0;
};

// The number of built-in pictures (1..18; 7 and 8 are the same picture).
inline constexpr int kResBitmapCount = 18;

// Loads the built-in pictures once; a picture that cannot be loaded ends the
// program (its message to the standard output, exit code 1), as a program
// without its own resources cannot run.
void InitResBitmaps();

// Built-in picture -number when flag is false and number is 0 or negative
// with its absolute value a valid index (0 gives none); otherwise none.
void GetResBitmap(bool flag, int number, IPtr<tNewReusableBitmap>& picture);

// The base of objects shown as buttons: nothing to show here (empty
// caption, no colours, no picture, no flags); descendants store the values.
// Not reference counted: the owner's lifetime rules.
class TShowItem : public TIntegerID, public IShowItem {
  VQ_OBJECT(TShowItem, TIntegerID)

 public:
  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  int32_t _AddRef() override { return -1; }
  int32_t _Release() override { return -1; }

  void GetCaption(std::string& caption) override { caption = DoGetCaption(); }
  int32_t GetBackColor() override { return DoGetBackColor(); }
  void GetPicture(IPtr<tNewReusableBitmap>& picture) override { picture = DoGetPicture(); }
  int32_t GetTextColor() override { return DoGetTextColor(); }
  uint8_t GetFlags() override { return DoGetFlags(); }
  using TIntegerID::GetIdent;
  int32_t GetIdent() override { return TIntegerID::GetIdent(); }

  virtual std::string DoGetCaption() const { return {}; }
  virtual int32_t DoGetBackColor() const { return kShowItemNoColor; }
  virtual IPtr<tNewReusableBitmap> DoGetPicture() const { return nullptr; }
  virtual int32_t DoGetTextColor() const { return kShowItemNoColor; }
  virtual uint8_t DoGetFlags() const { return 0; }
  virtual void SetCaption(const std::string&) {}
  virtual void SetBackColor(int32_t) {}
  virtual void SetPicture(IPtr<tNewReusableBitmap>) {}
  virtual void SetTextColor(int32_t) {}
  virtual void SetFlags(uint8_t) {}
  virtual bool IsShowItem() const { return true; }

  // A temporary item is made for one look at a hierarchy (a grouping the
  // events invent): a button panel frees it when it descends past it.
  bool Temporary() const { return temporary_; }
  void SetTemporary(bool value) { temporary_ = value; }

 private:
  bool temporary_ = false;
};

// The object's show-item interface: asked through the object's interfaces;
// false (and none) for a null object or one without it.
bool GetShowItemIntf(TObject* object, IPtr<IShowItem>& intf);

}  // namespace vq
