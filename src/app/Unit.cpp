#include "app/Unit.h"

#include "chart/Chart.h"
#include "hid/HidrawBackend.h"
#include "os/Timer.h"
#include "os/WorkingDirectory.h"
#include "widgets/Application.h"
#include "widgets/GradientLabel.h"
#include "widgets/LabeledEdit.h"
#include "widgets/ReadablePalette.h"
#include "widgets/TrayIcon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>

namespace {

constexpr int ClientWidth = 262;
constexpr int ClientHeight = 163;
constexpr int TemperatureHeight = 77;
// The frame the layout was made for turns the client area into a 270 x 190 window; the window is
// centred as if its frame were that one, since a window manager's frame is known only once shown.
constexpr QPoint HalfOuterSize(270 / 2, 190 / 2);

}  // namespace

Environment SystemEnvironment() {
    return {std::make_unique<HidrawBackend>(), InstanceMark::DefaultDirectories(), &CurrentDirectory};
}

TFormMain::TFormMain(Environment environment)
    : Cycle(std::move(environment.Hid), *this),
      instanceMarkDirectories_(environment.InstanceMarkDirectories),
      currentDirectory_(environment.CurrentDirectory) {
    CreateComponents();
    Application::Guard([this] { FormCreate(this); });
}

TFormMain::~TFormMain() = default;

void TFormMain::CreateComponents() {
    setWindowTitle(QStringLiteral("Korvelin"));
    QFont face(QStringLiteral("MS Sans Serif"));
    face.setPixelSize(11);
    setFont(face);
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    FollowTheme();
    resize(ClientWidth, ClientHeight);
    setMinimumSize(ClientWidth, ClientHeight);

    TrayIcon = new ::TrayIcon(this);
    TimerAutoHide = new Timer(this, false, 1000);
    TrayPopupMenu = new QMenu(this);
    TrayPopupMenuRestore = TrayPopupMenu->addAction(QStringLiteral("Восстановить"));
    TrayPopupMenuAbout = TrayPopupMenu->addAction(QStringLiteral("О программе"));
    TrayPopupMenuExit = TrayPopupMenu->addAction(QStringLiteral("Выход"));
    TrayIcon->SetPopupMenu(TrayPopupMenu);

    ProductName = new LabeledEdit(QStringLiteral("Product Name"), this);
    ProductName->setGeometry(5, 20, 156, 21);
    VendorName = new LabeledEdit(QStringLiteral("Vendor Name"), this);
    VendorName->setGeometry(5, 60, 156, 21);
    ProductID = new LabeledEdit(QStringLiteral("Product ID"), this);
    ProductID->setGeometry(176, 20, 80, 21);
    VendorID = new LabeledEdit(QStringLiteral("Vendor ID"), this);
    VendorID->setGeometry(176, 60, 80, 21);
    for (LabeledEdit* edit : {ProductName, VendorName, ProductID, VendorID})
        edit->setEnabled(false);

    Temperature = new GradientLabel(this);
    Temperature->setGeometry(0, ClientHeight - TemperatureHeight, ClientWidth, TemperatureHeight);
    Temperature->SetCaption(QStringLiteral("нет USB-датчика"));

    Chart = new ::Chart(this);
    Chart->setGeometry(56, 15, 185, 130);
    Chart->hide();
    Chart->setFocusPolicy(Qt::StrongFocus);
    Series1 = Chart->Series1();
    setAccessibleDescription(LabelViewDescription);

    setTabOrder(ProductName, VendorName);
    setTabOrder(VendorName, ProductID);
    setTabOrder(ProductID, VendorID);
    setTabOrder(VendorID, Chart);

    for (QWidget* target :
         std::initializer_list<QWidget*>{Temperature, ProductName, VendorName, ProductID, VendorID, Chart})
        target->installEventFilter(this);

    for (QAction* item : {TrayPopupMenuRestore, TrayPopupMenuAbout, TrayPopupMenuExit})
        connect(item, &QAction::triggered, this,
                [this, item] { Application::Guard([this, item] { Tray_PopupMenu(item); }); });
    TrayIcon->OnDblClick = [this] { Application::Guard([this] { TrayIconDblClick(TrayIcon); }); };
    TimerAutoHide->OnTimer = [this] { Application::Guard([this] { Timer_Start(TimerAutoHide); }); };

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - HalfOuterSize);
}

namespace {

// Space and Return switch the views as a double-click does, for a window used without a mouse.
bool IsViewSwitchKey(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
}

}  // namespace

// The theme's colours where the program's own read well on them, the style's light ones otherwise.
void TFormMain::FollowTheme() {
    const QPalette theme = QApplication::palette();
    const QPalette readable = ReadablePalette(theme);
    setPalette(readable == theme ? QPalette() : readable);
}

// A theme changed while the program runs (the desktop's settings) reaches every window.
void TFormMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ApplicationPaletteChange)
        FollowTheme();
    QWidget::changeEvent(event);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick || IsViewSwitchKey(event)) {
        Application::Guard([this, watched] { TemperatureChartClick(watched); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFormMain::mouseDoubleClickEvent(QMouseEvent*) {
    Application::Guard([this] { TemperatureChartClick(this); });
}

void TFormMain::keyPressEvent(QKeyEvent* event) {
    if (!IsViewSwitchKey(event))
        return QWidget::keyPressEvent(event);
    Application::Guard([this] { TemperatureChartClick(this); });
}

void TFormMain::ShowError(const QString& Message) { Application::ShowException(Message); }

void TFormMain::closeEvent(QCloseEvent* event) {
    Application::Guard([this] { FormClose(this); });
    event->accept();
    QCoreApplication::quit();
}
