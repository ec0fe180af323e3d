#include "print_viewer/viewreceiptwin.h"

#include <QDialog>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashscreen/savingpanel.h"
#include "cashscreen/screenhost.h"
#include "check/checkitem.h"
#include "checkview/checkview.h"
#include "core/system/errors.h"
#include "core/text/localize.h"
#include "domain/halls/screenforms.h"
#include "domain/model/itemsof.h"
#include "domain/settings/parameters.h"
#include "kernel/programcontext.h"
#include "print_viewer/viewbills.h"
#include "print_viewer/viewreceipt.h"
#include "rtl/scopeguard.h"

namespace vq {

namespace {

constexpr int32_t kParamReceiptFormatForm = 78;
constexpr int32_t kParamVideoView = 215;
constexpr int32_t kFormatMargin = 25;
// The height of the form the view prints from.
constexpr int kViewPrintHeight = 1000;

QString Tr(const std::string& text) { return QString::fromStdString(Translate(text)); }

// Carries the check view's current-line event to the window.
class TViewEvents : public TObject {
 public:
  std::function<void()> Changed;
  void CurItemChanged(TObject*) {
    if (Changed) Changed();
  }
};

class TfmViewReceipt : public QDialog {
 public:
  // owned: the server when the window keeps it.
  TfmViewReceipt(TReceiptServer& server, const TReceiptViewRequest& request,
                 std::unique_ptr<TReceiptServer> owned = nullptr)
      : ownedServer_(std::move(owned)), model_(server, ProgramDialogs()), request_(request) {
    model_.Open(request.CashGroup, request.Receipt, request.Invoice, request.ShiftDate, request.ShiftNumber,
                request.OrderName);
    setObjectName("TfmViewReceipt");
    setWindowTitle(QString::fromStdString(model_.Caption()));
    auto* layout = layout_ = new QVBoxLayout(this);
    auto* header = new QGridLayout;
    int at = 0;
    for (QLabel** label : {&order_, &amount_, &table_, &waiter_, &holder_, &cardCode_}) {
      *label = new QLabel(this);
      header->addWidget(*label, at / 2, at % 2);
      ++at;
    }
    layout->addLayout(header);
    view_ = new TCheckView;
    view_->SetName("CheckView");
    LoadFormat();
    auto* list = new TCheckItemList;
    for (TCheckItem* line : model_.Lines()) list->AddItem(line);
    view_->SetItems(list);
    host_ = new TScreenHostWidget(std::unique_ptr<TVisualComponent>(view_), this);
    host_->setFocusPolicy(Qt::StrongFocus);
    // The host takes its panel's size; here the view follows the window instead.
    host_->setMinimumSize(300, 360);
    host_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout->addWidget(host_, 1);
    events_.Changed = [this] {
      model_.SetCurrent(view_->ItemIndex());
      UpdateHeader();
    };
    view_->CurItemChanged = MethodOf<&TViewEvents::CurItemChanged>(&events_);

    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* caption, const std::function<void()>& action) {
      auto* button = new QPushButton(Tr(caption), this);
      connect(button, &QPushButton::clicked, this, [this, action] { Run(action); });
      buttons->addWidget(button);
      return button;
    };
    buttons->addStretch(1);
    maket_ = add("Maket...", [this] { model_.PrintMaket(); });
    print_ = add("Print...", [this] { PrintView(); });
    bill_ = add("Bills...", [this] { model_.Bills(); });
    invoice_ = add("Invoice", [this] {
      model_.Invoice();
      UpdateHeader();
    });
    video_ = add("Video", [this] { request_.VideoHandler(this); });
    close_ = add("Close", [this] { reject(); });
    close_->setVisible(request_.Modal);
    layout->addLayout(buttons);
    video_->setEnabled(request_.VideoHandler && GetParameterShortValue(kParamVideoView, 0) != 0);
    resize(formatWidth_ > 0 ? formatWidth_ + kFormatMargin : 420, 560);
    if (formatWidth_ > 0) setFixedWidth(formatWidth_ + kFormatMargin);
    view_->SetBounds(0, 0, width() - kFormatMargin, 400);
    if (model_.Current() > 0) view_->SetItemIndex(model_.Current());
    UpdateHeader();
    UpdateBillButton();
  }
  ~TfmViewReceipt() override {
    // The view and its list go before the model that owns the lines.
    view_->CurItemChanged.Clear();
    delete host_;
    host_ = nullptr;
  }

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    // Ctrl+P with Ctrl alone prints the view.
    if (e->key() == Qt::Key_P && e->modifiers() == Qt::ControlModifier) {
      print_->click();
      return;
    }
    QDialog::keyPressEvent(e);
  }
  void resizeEvent(QResizeEvent* e) override {
    QDialog::resizeEvent(e);
    if (host_) view_->SetBounds(0, 0, host_->width(), host_->height());
  }

 private:
  // The receipt screen format of the stations: the "CheckView" of the form
  // detail parameter 78 names.
  void LoadFormat() {
    const int32_t detail = GetParameterShortValue(kParamReceiptFormatForm, 0);
    if (detail == 0) ProcessErrorDescr(eParameterMissing, {TVarRec("ReceiptFormatForm")});
    auto* form = RefItemOf<TVQ7FormDetail>(kFormDetailsRefNo, detail);
    if (!form) return;
    // The screen form's design text; without one the view keeps its default format.
    TSavingPanel temporary;
    try {
      const std::string text = form->GetBlobString("Form");
      if (text.empty()) return;
      temporary.LoadFromString(text);
    } catch (const std::exception&) {
      return;
    }
    if (auto* stored = dynamic_cast<TCheckView*>(temporary.FindComponent("CheckView"))) {
      view_->SetFormat(stored->Format());
      formatWidth_ = stored->Width();
    }
  }
  void UpdateHeader() {
    const TViewReceiptModel::THeader header = model_.Header();
    order_->setText(QString::fromStdString(header.Order));
    amount_->setText(QString::fromStdString(header.Amount));
    table_->setText(QString::fromStdString(header.Table));
    waiter_->setText(QString::fromStdString(header.Waiter));
    holder_->setText(QString::fromStdString(header.Holder));
    cardCode_->setText(QString::fromStdString(header.CardCode));
    holder_->setVisible(header.ShowHolder);
    cardCode_->setVisible(header.ShowHolder);
    QFont font = invoice_ ? invoice_->font() : QFont();
    font.setBold(header.InvoiceBold);
    if (invoice_) invoice_->setFont(font);
  }
  void UpdateBillButton() {
    // Without the server's statements the bills stay out of reach.
    bool any = false;
    try {
      any = !SQLQuery(model_.BillsStatement(), kViewerSQLTimeOut).Rows.empty();
    } catch (const std::exception&) {
      any = false;
    }
    bill_->setEnabled(any);
  }
  // The view printed as a tall form shows it: first shown modally on that
  // form, then painted at its corner. A failure aborts the job; the view
  // comes back to the window in every case.
  void PrintView() {
    QPrinter printer;
    if (!ProgramDialogs().RunModal(&ExecViewPrintDialog, &printer, static_cast<QWidget*>(this))) return;
    printer.setDocName("ORDER");
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception("The print job could not start");
    ScopeExit end([&painter] { painter.end(); });
    ScopeFail abort([&printer] { printer.abort(); });
    const int at = layout_->indexOf(host_);
    const int width = host_->width();
    QDialog form;
    form.setObjectName("TfmViewPrint");
    form.setWindowTitle(windowTitle());
    form.setFixedSize(width, kViewPrintHeight);
    ScopeExit back([this, at] {
      host_->setParent(this);
      layout_->insertWidget(at, host_, 1);
      host_->show();
      view_->SetBounds(0, 0, host_->width(), host_->height());
    });
    host_->setParent(&form);
    host_->setGeometry(0, 0, width, kViewPrintHeight);
    view_->SetBounds(0, 0, width, kViewPrintHeight);
    host_->show();
    ProgramDialogs().RunModal(&ExecViewPrintForm, static_cast<QDialog*>(&form));
    form.show();
    host_->render(&painter, QPoint(0, 0));
  }
  void Run(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& e) {
      ProgramDialogs().ShowMessage(TMessageKind::Error, e.what());
    }
    if (isVisible()) host_->setFocus();
  }

  std::unique_ptr<TReceiptServer> ownedServer_;
  TViewReceiptModel model_;
  TReceiptViewRequest request_;
  TViewEvents events_;
  TCheckView* view_ = nullptr;
  TScreenHostWidget* host_ = nullptr;
  QVBoxLayout* layout_ = nullptr;
  QLabel *order_ = nullptr, *amount_ = nullptr, *table_ = nullptr, *waiter_ = nullptr, *holder_ = nullptr,
         *cardCode_ = nullptr;
  QPushButton *maket_ = nullptr, *print_ = nullptr, *bill_ = nullptr, *invoice_ = nullptr, *video_ = nullptr,
              *close_ = nullptr;
  int32_t formatWidth_ = 0;
};

}  // namespace

void ExecReceiptView(QDialog* window) { window->exec(); }

bool ExecViewPrintDialog(QPrinter* printer, QWidget* parent) {
  QPrintDialog dialog(printer, parent);
  return dialog.exec() == QDialog::Accepted;
}

void ExecViewPrintForm(QDialog* form) { form->exec(); }

std::unique_ptr<QDialog> BuildReceiptView(TReceiptServer& server, const TReceiptViewRequest& request) {
  auto window = std::make_unique<TfmViewReceipt>(server, request);
  return window;
}

std::unique_ptr<QDialog> BuildRemoteReceiptView(const TReceiptViewRequest& request) {
  std::unique_ptr<TReceiptServer> server = RemoteReceiptServer(request.ServerName);
  TReceiptServer& kept = *server;
  return std::make_unique<TfmViewReceipt>(kept, request, std::move(server));
}

void ShowReceiptView(const TReceiptViewRequest& request) {
  TReceiptViewRequest modal = request;
  modal.Modal = true;
  std::unique_ptr<QDialog> window = BuildRemoteReceiptView(modal);
  ProgramDialogs().RunModal(&ExecReceiptView, window.get());
}

}  // namespace vq
