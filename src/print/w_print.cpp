#include "w_print.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyleOptionFrame>

#include "app/app_state.h"
#include "app/program.h"
#include "runtime/dialogs.h"
#include "runtime/frame_window.h"
#include "runtime/fonts.h"
#include "runtime/layout_units.h"

#include <algorithm>
#include <type_traits>

namespace {

const QColor kSilver(192, 192, 192);

template <typename T>
T* named(T* widget, const char* name, const QString& caption) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setFont(runtime::designFont(QStringLiteral("Arial"), 8));
    // A label is read by its text as it is now; a name fixed here would hide every later change.
    if constexpr (!std::is_base_of_v<QLabel, T>)
        widget->setAccessibleName(caption);
    return widget;
}

QLabel* staticText(QWidget* parent, const char* name, const QString& text) {
    auto* label = named(new QLabel(text, parent), name, text);
    label->setFocusPolicy(Qt::NoFocus);
    label->setEnabled(false);
    // Disabled only so that it takes no input: the text stays as legible as the rest of the window's.
    QPalette palette = label->palette();
    palette.setColor(QPalette::Disabled, QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

// A field that does not scroll sideways: what would not fit in its width cannot be typed.
class FitsTheField : public QValidator {
public:
    explicit FitsTheField(QLineEdit* edit) : QValidator(edit), edit_(edit) {}

    State validate(QString& input, int&) const override {
        return edit_->fontMetrics().horizontalAdvance(input) <= room() ? Acceptable : Invalid;
    }

private:
    int room() const {
        QStyleOptionFrame option;
        option.initFrom(edit_);
        option.lineWidth = edit_->hasFrame() ? edit_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit_) : 0;
        option.state |= QStyle::State_Sunken;
        QRect contents = edit_->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit_);
        contents = contents.marginsRemoved(edit_->textMargins());
        // The edit keeps two pixels clear on either side of the text, and one for the cursor.
        return contents.width() - 2 * 2 - 1;
    }

    QLineEdit* edit_;
};

// The number (from 1) of the first item after start whose text begins with text; -1 when none does.
int findItem(const QComboBox* list, const QString& text, int start) {
    for (int i = std::max(start, 0); i < list->count(); ++i)
        if (list->itemText(i).startsWith(text))
            return i + 1;
    return -1;
}

// A single quote inside a quoted settings value is written twice.
QString quoted(const QString& value) {
    QString doubled = value;
    doubled.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + doubled + QLatin1Char('\'');
}

}  // namespace

using runtime::unitsToPixelsX;

WPrint::WPrint(Program& program, QWidget* parent)
    : ResponseWindow(parent), program_(program), state_(program.state()) {
    setObjectName(QStringLiteral("w_print"));
    setWindowTitle(QStringLiteral("Print"));
    setAccessibleName(windowTitle());
    // Title bar and control menu; no minimise or maximise box; fixed size.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    runtime::setBackground(this, kSilver);
    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    setPalette(black);

    cbx_collate = named(new QCheckBox(QStringLiteral("Collate"), this), "cbx_collate", QStringLiteral("Collate"));
    cbx_file = named(new QCheckBox(QStringLiteral("Print to file"), this), "cbx_file", QStringLiteral("Print to file"));
    ddlb_range = named(new QComboBox(this), "ddlb_range", QStringLiteral("Print :"));
    sle_range = named(new QLineEdit(this), "sle_range", QStringLiteral("Pages"));
    rb_page = named(new QRadioButton(QStringLiteral("Pages"), this), "rb_page", QStringLiteral("Pages"));
    rb_current = named(new QRadioButton(QStringLiteral("Current Page"), this), "rb_current",
                       QStringLiteral("Current Page"));
    rb_all = named(new QRadioButton(QStringLiteral("All"), this), "rb_all", QStringLiteral("All"));
    cb_1 = named(new QPushButton(QStringLiteral("Printer Setup"), this), "cb_1", QStringLiteral("Printer Setup"));
    cb_cancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cb_cancel", QStringLiteral("Cancel"));
    cb_ok = named(new QPushButton(QStringLiteral("OK"), this), "cb_ok", QStringLiteral("OK"));
    em_copies = named(new QLineEdit(QStringLiteral("1"), this), "em_copies", QStringLiteral("Number of copies :"));
    st_5 = staticText(this, "st_5", QStringLiteral("Print :"));
    st_4 = staticText(this, "st_4", QStringLiteral("page ranges by a dash. For example : 3,5,8-12"));
    st_3 = staticText(this, "st_3", QStringLiteral("Enter pages number by comma separating, and"));
    st_2 = staticText(this, "st_2", QStringLiteral("Number of copies :"));
    st_1 = staticText(this, "st_1", QStringLiteral("Current Printer :"));
    gb_1 = named(new QGroupBox(QStringLiteral("Page Range"), this), "gb_1", QStringLiteral("Page Range"));
    control_ = {cbx_collate, cbx_file, ddlb_range, sle_range, rb_page, rb_current, rb_all, cb_1, cb_cancel,
                cb_ok,       em_copies, st_5,      st_4,      st_3,    st_2,       st_1,   gb_1};

    ddlb_range->setEditable(false);
    ddlb_range->addItems({QStringLiteral("All pages in range"), QStringLiteral("Even pages"), QStringLiteral("Odd pages")});
    ddlb_range->setCurrentIndex(0);
    em_copies->setMaxLength(3);
    em_copies->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), em_copies));
    sle_range->setValidator(new FitsTheField(sle_range));
    sle_range->setAccessibleDescription(st_3->text() + QLatin1Char(' ') + st_4->text());
    rb_all->setChecked(true);
    for (QWidget* white : {static_cast<QWidget*>(ddlb_range), static_cast<QWidget*>(sle_range),
                           static_cast<QWidget*>(em_copies)})
        runtime::setFieldColour(white, Qt::white);
    // A drop-down list draws its closed field as a button face.
    QPalette face = ddlb_range->palette();
    face.setColor(QPalette::Button, Qt::white);
    ddlb_range->setPalette(face);
    st_2->setBuddy(em_copies);
    st_5->setBuddy(ddlb_range);
    for (QPushButton* button : {cb_1, cb_cancel, cb_ok}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Out of the tab sequence, yet a click still reaches them.
    for (QWidget* clickOnly : std::initializer_list<QWidget*>{cbx_collate, cbx_file, rb_page, rb_current, rb_all})
        clickOnly->setFocusPolicy(Qt::ClickFocus);
    gb_1->setFocusPolicy(Qt::NoFocus);

    placeUnits(st_1, 37, 24, 1559, 64);
    placeUnits(st_2, 37, 128, 430, 64);
    placeUnits(em_copies, 475, 116, 183, 84);
    placeUnits(cb_1, 1207, 108, 389, 92);
    placeUnits(gb_1, 37, 228, 1143, 500);
    placeUnits(rb_all, 73, 300, 357, 64);
    placeUnits(rb_current, 73, 376, 402, 64);
    placeUnits(rb_page, 73, 452, 247, 64);
    placeUnits(sle_range, 384, 442, 759, 84);
    placeUnits(st_3, 73, 556, 1089, 64);
    placeUnits(st_4, 73, 624, 1089, 64);
    placeUnits(cbx_file, 1207, 244, 389, 64);
    placeUnits(cbx_collate, 1207, 324, 389, 64);
    placeUnits(cb_ok, 1207, 512, 389, 92);
    placeUnits(cb_cancel, 1207, 624, 389, 92);
    placeUnits(st_5, 37, 812, 160, 64);
    placeUnits(ddlb_range, 206, 800, 622, 84);
    gb_1->lower();  // behind the controls it frames, which keep their clicks
    // A substitute face may be wider than the designed one: a text grows rather than being cut.
    const int windowRight = unitsToPixelsX(kDesignedWidth) - 4;
    const int boxRight = gb_1->geometry().right() - 4;
    const auto grow = [](QWidget* control, int right) {
        if (control->sizeHint().width() > control->width())
            control->resize(std::min(control->sizeHint().width(), right - control->x()), control->height());
    };
    for (QWidget* control : std::initializer_list<QWidget*>{st_1, cbx_file, cbx_collate, st_2, st_5})
        grow(control, windowRight);
    for (QWidget* control : std::initializer_list<QWidget*>{rb_all, rb_current, st_3, st_4})
        grow(control, boxRight);
    grow(rb_page, sle_range->x() - 2);

    setTabOrder(cb_1, ddlb_range);
    setTabOrder(ddlb_range, sle_range);
    setTabOrder(sle_range, cb_cancel);
    setTabOrder(cb_cancel, cb_ok);
    setTabOrder(cb_ok, em_copies);

    sle_range->installEventFilter(this);
    connect(rb_page, &QRadioButton::clicked, this, [this] {
        if (rb_page->isChecked())
            sle_range->setFocus(Qt::OtherFocusReason);
    });
    connect(cbx_file, &QCheckBox::clicked, this, &WPrint::fileClicked);
    connect(cb_1, &QPushButton::clicked, this, [this] {
        state_.dialogs.printerSetup(state_.printer.printer());
        refreshPrinterLine();
    });
    connect(cb_cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(cb_ok, &QPushButton::clicked, this, &WPrint::okClicked);

    Move(833, 361);
    Resize(kDesignedWidth, kDesignedHeight);
    cb_1->setFocus();
}

WPrint::~WPrint() {
    if (state_.w_print == this)
        state_.w_print = nullptr;
}

void WPrint::open(Program& program) {
    WPrint dialog(program, program.frame());
    AppState& state = program.state();
    state.w_print = &dialog;
    state.dialogs.runModal(dialog);
}

void WPrint::openStep() {
    const QSize screen(state_.GetSystemMetrics(0), state_.GetSystemMetrics(1));
    const QPoint at = runtime::centredPosition(screen, {unitWidth(), unitHeight()});
    Move(at.x(), at.y());
    refreshPrinterLine();
}

void WPrint::refreshPrinterLine() {
    runtime::FrameWindow* w_utama = program_.frame();
    runtime::Window* lw_sheet = w_utama ? w_utama->GetActiveSheet() : nullptr;
    if (!lw_sheet)
        return;
    if (lw_sheet->TriggerEvent(QStringLiteral("ue_infoprt")) != 1)
        return;
    st_1->setText(QStringLiteral("Current printer : ") + state_.gs_printer);
}

void WPrint::fileClicked(bool checked) {
    if (!checked) {
        is_file.clear();
        return;
    }
    QString szfile;
    state_.dialogs.saveFile({QStringLiteral("Select print file"), QStringLiteral("PRN"),
                             QStringLiteral("Print Files (*.PRN),*.PRN")},
                            is_file, szfile);
}

QString WPrint::settings() const {
    QString szmodify = QStringLiteral("Grid.Print.Copies=") + em_copies->text();
    szmodify += cbx_collate->isChecked() ? QStringLiteral(" Grid.Print.Collate=Yes") : QStringLiteral(" Grid.Print.Collate=No");
    // The path is quoted properly, so that a file name with a quote in it is still a file name.
    szmodify += QStringLiteral(" Grid.Print.FileName=") + (cbx_file->isChecked() ? quoted(is_file) : QStringLiteral("''"));
    if (rb_all->isChecked())
        szmodify += QStringLiteral(" Grid.Print.Page.Range=''");
    else if (rb_current->isChecked())
        szmodify += QStringLiteral(" Grid.Print.Page.Range='") + state_.gs_page + QLatin1Char('\'');
    else
        szmodify += QStringLiteral(" Grid.Print.Page.Range='") + sle_range->text() + QLatin1Char('\'');
    const int nindex = findItem(ddlb_range, ddlb_range->currentText(), 0);
    szmodify += QStringLiteral(" Grid.Print.Page.RangeInclude=") + QString::number(nindex - 1);
    return szmodify;
}

void WPrint::okClicked() {
    const QString szmodify = settings();
    runtime::FrameWindow* w_utama = program_.frame();
    runtime::Window* lw_sheet = w_utama ? w_utama->GetActiveSheet() : nullptr;
    if (lw_sheet)
        lw_sheet->TriggerEvent(QStringLiteral("ue_print"), 0, szmodify);
}

bool WPrint::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sle_range && event->type() == QEvent::FocusIn)
        rb_page->setChecked(true);
    return ResponseWindow::eventFilter(watched, event);
}

void WPrint::keyPressEvent(QKeyEvent* event) {
    // No button is the cancel button: Escape does not close the dialog.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    ResponseWindow::keyPressEvent(event);
}
