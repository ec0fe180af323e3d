#include "olap/report/cubedesignerform.h"

#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "kernel/programcontext.h"
#include "olap/filters/dimattrsform.h"
#include "olap/report/cubedesigner.h"
#include "olap/report/repbuildersql.h"
#include "olap/report/repbuildertree.h"
#include "print/graph/graphreport.h"

namespace vq {

namespace {

QString Text(TCubeDesignerModel& model, int32_t id, const char* text) {
  return QString::fromStdString(model.Builder().Host().CubeText(id, text));
}

// What a design page works on: its page, and how a move, a text and a
// band's attributes change it.
struct TDesignPage {
  std::function<TGraphPage&()> Page;
  std::function<void(TGraphObject&, int32_t dx, int32_t dy)> Move;
  std::function<void(TGraphMemo&, const std::string&)> SetText;
  // Empty: the page offers no attributes.
  std::function<bool(const TGraphBand&)> HasAttributes;
  std::function<void(TGraphBand&)> ChooseAttributes;
  QString AttributesCaption;
};

// The design page: bands as strips, memos as framed boxes.
class TDesignPageView : public QWidget {
 public:
  // Memo texts are asked through dialogs.
  TDesignPageView(TDesignPage model, std::function<void()> changed, TUserDialogs& dialogs)
      : model_(std::move(model)), changed_(std::move(changed)), dialogs_(dialogs) {
    const TGraphPage& page = model_.Page();
    setFixedSize(page.WidthUnits(), page.HeightUnits());
    setMouseTracking(false);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const TGraphPage& page = model_.Page();
    p.setPen(QPen(Qt::lightGray, 1, Qt::DashLine));
    p.drawRect(page.LeftUnits(), 0, page.RightUnits() - page.LeftUnits(), height() - 1);
    for (auto& band : page.Bands) {
      if (band->Kind >= graphband::kCrossHeader && band->Kind <= graphband::kCrossFooter) {
        p.fillRect(band->Left, 0, band->Width, height(), QColor(240, 245, 255));
        continue;
      }
      const QRect strip(page.LeftUnits(), band->Top, page.RightUnits() - page.LeftUnits(), std::max(1, band->Height));
      p.fillRect(strip, band.get() == selectedBand_ ? QColor(255, 235, 200) : QColor(235, 240, 250));
      p.setPen(Qt::gray);
      p.drawLine(strip.bottomLeft(), strip.bottomRight());
      QFont small = p.font();
      small.setPixelSize(9);
      p.setFont(small);
      p.drawText(QRect(strip.left(), strip.top() - 11, strip.width(), 11), Qt::AlignLeft,
                 QString::fromStdString(band->Name));
    }
    for (auto& band : page.Bands)
      for (auto& object : band->Objects) {
        const QRect box(object->Left, object->Top, std::max(1, object->Width), std::max(1, object->Height));
        if (auto* memo = dynamic_cast<TGraphMemo*>(object.get())) {
          if (memo->FillColor >= 0)
            p.fillRect(box,
                       QColor((memo->FillColor >> 16) & 0xFF, (memo->FillColor >> 8) & 0xFF, memo->FillColor & 0xFF));
          QFont font(QString::fromStdString(memo->FontName));
          font.setPixelSize(std::max(6, memo->FontSize * 4 / 3));
          font.setBold(memo->FontBold);
          font.setItalic(memo->FontItalic);
          font.setUnderline(memo->FontUnderline);
          font.setStrikeOut(memo->FontStrikeOut);
          p.setFont(font);
          // A hidden memo stays in the designer, greyed.
          p.setPen(memo->Visible
                       ? QColor((memo->FontColor >> 16) & 0xFF, (memo->FontColor >> 8) & 0xFF, memo->FontColor & 0xFF)
                       : QColor(Qt::gray));
          const int align = memo->Align == TGraphAlign::Center  ? Qt::AlignHCenter
                            : memo->Align == TGraphAlign::Right ? Qt::AlignRight
                                                                : Qt::AlignLeft;
          p.drawText(box.adjusted(2, 0, -2, 0), align | Qt::AlignVCenter, QString::fromStdString(memo->Text));
          p.setPen(QPen(memo->FrameTyp ? Qt::black : Qt::lightGray, 1, memo->FrameTyp ? Qt::SolidLine : Qt::DotLine));
          p.drawRect(box);
        } else {
          p.setPen(Qt::black);
          p.drawLine(object->Left, object->Top, object->Left + object->Width, object->Top + object->Height);
        }
        if (object.get() == selected_) {
          p.setPen(QPen(Qt::red, 2));
          p.drawRect(box.adjusted(-1, -1, 1, 1));
        }
      }
  }

  void mousePressEvent(QMouseEvent* e) override {
    Hit(e->position().toPoint());
    press_ = e->position().toPoint();
    update();
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    const QPoint delta = e->position().toPoint() - press_;
    if (selected_ && (std::abs(delta.x()) > 2 || std::abs(delta.y()) > 2)) {
      model_.Move(*selected_, delta.x(), delta.y());
      Changed();
    }
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override {
    Hit(e->position().toPoint());
    auto* memo = dynamic_cast<TGraphMemo*>(selected_);
    if (!memo) return;
    std::string text = memo->Text;
    if (dialogs_.AskText("Memo", "Text", text)) {
      model_.SetText(*memo, text);
      Changed();
    }
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    Hit(e->pos());
    if (!selectedBand_ || !model_.HasAttributes) return;
    QMenu menu(this);
    QAction* attributes = menu.addAction(model_.AttributesCaption);
    attributes->setEnabled(model_.HasAttributes(*selectedBand_));
    if (menu.exec(e->globalPos()) == attributes) {
      model_.ChooseAttributes(*selectedBand_);
      Changed();
    }
  }

 private:
  void Hit(const QPoint& at) {
    selected_ = nullptr;
    selectedBand_ = nullptr;
    for (auto& band : model_.Page().Bands) {
      for (auto it = band->Objects.rbegin(); it != band->Objects.rend(); ++it)
        if (QRect((*it)->Left, (*it)->Top, std::max(4, (*it)->Width), std::max(4, (*it)->Height)).contains(at))
          selected_ = it->get();
      if (band->Kind < graphband::kCrossHeader && at.y() >= band->Top && at.y() < band->Top + std::max(1, band->Height))
        selectedBand_ = band.get();
    }
  }
  void Changed() {
    update();
    if (changed_) changed_();
  }

  TDesignPage model_;
  std::function<void()> changed_;
  TUserDialogs& dialogs_;
  TGraphObject* selected_ = nullptr;
  TGraphBand* selectedBand_ = nullptr;
  QPoint press_;
};

class TCubeDesignerView : public QDialog {
 public:
  TCubeDesignerView(TCubeDesignerModel& model, QWidget* parent, TUserDialogs& dialogs)
      : QDialog(parent), model_(model) {
    setWindowTitle(QString::fromStdString(model.Builder().Host().RepName()));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Save"), QKeySequence::Save, this, [this] { Save(false); });
    file->addAction(QStringLiteral("Save &as..."), this, [this] { Save(true); });
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"), this, [this] { close(); });
    auto* filters = new QAction(Text(model, kTextReportFilters, "Report filters"), file);
    connect(filters, &QAction::triggered, this, [this] {
      model_.EditFilters();
      Refresh();
    });
    const auto actions = file->actions();
    file->insertAction(actions.size() > 7 ? actions[7] : nullptr, filters);
    layout->setMenuBar(bar);
    auto* tools = new QHBoxLayout;
    down_ = new QToolButton(this);
    down_->setObjectName(QStringLiteral("moveHeaderDown"));
    down_->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    down_->setToolTip(Text(model, kTextMoveHeaderDown, "Move header down"));
    up_ = new QToolButton(this);
    up_->setObjectName(QStringLiteral("moveHeaderUp"));
    up_->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
    up_->setToolTip(Text(model, kTextMoveHeaderUp, "Move header up"));
    connect(down_, &QToolButton::clicked, this, [this] {
      model_.MoveHeader(-1);
      Refresh();
    });
    connect(up_, &QToolButton::clicked, this, [this] {
      model_.MoveHeader(1);
      Refresh();
    });
    tools->addWidget(down_);
    tools->addWidget(up_);
    tools->addStretch();
    layout->addLayout(tools);
    auto* area = new QScrollArea(this);
    TDesignPage page;
    page.Page = [&model]() -> TGraphPage& { return *model.Document().Page(); };
    page.Move = [&model](TGraphObject& object, int32_t dx, int32_t dy) { model.MoveObject(object, dx, dy); };
    page.SetText = [&model](TGraphMemo& memo, const std::string& text) { model.SetMemoText(memo, text); };
    page.HasAttributes = [&model](const TGraphBand& band) { return model.HasAttributes(band); };
    page.ChooseAttributes = [&model](TGraphBand& band) { model.ChooseAttributes(band); };
    page.AttributesCaption = Text(model, kTextAttributes, "Attributes");
    page_ = new TDesignPageView(std::move(page), [this] { Refresh(); }, dialogs);
    area->setWidget(page_);
    layout->addWidget(area);
    resize(880, 720);
    model_.Shown();
    Refresh();
  }

 private:
  void Save(bool saveAs) {
    // A saved report's name becomes the window's caption.
    if (model_.Save(saveAs)) setWindowTitle(QString::fromStdString(model_.Builder().Host().RepName()));
    Refresh();
  }
  void Refresh() {
    up_->setEnabled(model_.CanMoveHeader(1));
    down_->setEnabled(model_.CanMoveHeader(-1));
    page_->update();
  }

  TCubeDesignerModel& model_;
  QToolButton* up_ = nullptr;
  QToolButton* down_ = nullptr;
  TDesignPageView* page_ = nullptr;
};

// The designer of a report printed from the reporting database: its
// document's report page, whose objects move and whose texts are edited;
// the builder saves the report when it closes.
class TSqlReportDesignerView : public QDialog {
 public:
  TSqlReportDesignerView(Tfr4RepBuilder& builder, TUserDialogs& dialogs, QWidget* parent = nullptr) : QDialog(parent) {
    setObjectName(QStringLiteral("SqlReportDesigner"));
    setWindowTitle(QString::fromStdString(builder.Host().RepName()));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QMenuBar(this);
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Close"), this, [this] { close(); });
    layout->setMenuBar(bar);
    TDesignPage page;
    page.Page = [&builder]() -> TGraphPage& { return ReportPage(builder.Document()); };
    page.Move = [](TGraphObject& object, int32_t dx, int32_t dy) {
      object.Left += dx;
      object.Top += dy;
    };
    page.SetText = [](TGraphMemo& memo, const std::string& text) { memo.Text = text; };
    auto* area = new QScrollArea(this);
    area->setWidget(new TDesignPageView(std::move(page), nullptr, dialogs));
    layout->addWidget(area);
    resize(880, 720);
  }

 private:
  // The page the builder lays the report out on, after its data page.
  static TGraphPage& ReportPage(TGraphReport& document) {
    for (auto& page : document.Pages)
      if (page->Name == kSqlReportPage) return *page;
    return *document.Page();
  }
};

}  // namespace

std::unique_ptr<QDialog> MakeCubeDesignerView(TCubeDesignerModel& model, TUserDialogs& dialogs, QWidget* parent) {
  return std::make_unique<TCubeDesignerView>(model, parent, dialogs);
}

bool RunSqlReportDesigner(Tfr4RepBuilder& builder, TUserDialogs& dialogs) {
  TSqlReportDesignerView view(builder, dialogs);
  view.exec();
  return true;
}

bool RunCubeDesigner(TfrRepBuilder& builder, TUserDialogs& dialogs) {
  TCubeDesignerModel model(
      builder,
      [&dialogs](std::vector<IPtr<ICubeDim>> dims, TStringList& chosen) {
        return ExecuteOLAPDimAttrs(std::move(dims), chosen, dialogs);
      },
      [&builder] { return builder.Host().EditFilterFields(); });
  auto view = MakeCubeDesignerView(model, dialogs);
  view->exec();
  return !model.Modified();
}

}  // namespace vq
