#include "qt/qt_renderer.hpp"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "qt/control_widgets.hpp"
#include "qt/message_box.hpp"
#include "qt/qt_style.hpp"

namespace tav::qt {

using toolkit::ControlKind;

namespace {

// The window keys of the toolkit, from a key that reached the window unused.
std::optional<toolkit::Key> windowKey(const QKeyEvent& event) {
  const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
  if (event.isAutoRepeat()) return std::nullopt;
  if (mods == Qt::ControlModifier && event.key() == Qt::Key_W) return toolkit::Key::CtrlW;
  if (mods != Qt::NoModifier) return std::nullopt;
  switch (event.key()) {
    case Qt::Key_F1:
      return toolkit::Key::F1;
    case Qt::Key_F9:
      return toolkit::Key::F9;
    case Qt::Key_Escape:
      return toolkit::Key::Escape;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return toolkit::Key::Enter;
    default:
      return std::nullopt;
  }
}

// The top-level widget of a form: its title-bar close box asks the model first.
class FormWindow final : public QMainWindow {
 public:
  // False refuses the close (a handler is running).
  std::function<bool()> onCloseRequest;
  // A key that no control took; false leaves it unhandled.
  std::function<bool(toolkit::Key)> onKey;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const std::optional<toolkit::Key> key = windowKey(*event);
    if (key && onKey && onKey(*key)) {
      event->accept();
      return;
    }
    QMainWindow::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    auto request = onCloseRequest;  // the request discards this window's binding
    if (request && !request()) {
      event->ignore();
      return;
    }
    event->accept();
  }
};

// Keeps the controls that fill their window as large as its client area.
class FillClient final : public QObject {
 public:
  // The client is the parent, so Qt deletes this filter along with it.
  FillClient(QWidget* client, std::vector<QWidget*> fillers) : QObject(client), fillers_(std::move(fillers)) {
    client->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      const QRect area = static_cast<QWidget*>(watched)->rect();
      for (QWidget* w : fillers_) w->setGeometry(area);
    }
    // The event is only watched; false lets the client handle its own resize as well.
    return false;
  }

 private:
  std::vector<QWidget*> fillers_;
};

// Rounds to the nearest integer, so 2.5 gives 3, and turns NaN and infinities into 0. The limit
// stays below the int maximum because 2147483647 has no exact float: it would round up to
// 2147483648, which no longer fits.
int toInt(float v) {
  if (!std::isfinite(v)) return 0;
  constexpr float kLimit = 2.0e9f;
  return static_cast<int>(std::lround(std::clamp(v, -kLimit, kLimit)));
}

// Background and text colours through the roles the widget paints them with.
void setColors(QWidget* w, QPalette::ColorRole backRole, const toolkit::Color& back, QPalette::ColorRole foreRole,
               const toolkit::Color& fore) {
  const QPalette system = QApplication::palette(w);
  QPalette pal = w->palette();
  pal.setColor(backRole, colorFor(back, system));
  pal.setColor(foreRole, textColorFor(fore, back, system));
  w->setPalette(pal);
}

QString humanText(const toolkit::ControlDesign& d) { return toQString(d.description.empty() ? d.name : d.description); }

// The room a window may take on the screen: its available area, less what a window
// manager's frame usually takes around it.
QSize roomOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
  constexpr QSize kFrame(8, 40);
  return (screen->availableGeometry().size() - kFrame).expandedTo(QSize(160, 120));
}

// F10: the first menu of the bar opens, with its first item highlighted.
void openFirstMenu(QMenuBar* bar) {
  // Entries without a submenu are passed over, since they have nothing to open.
  for (QAction* action : bar->actions()) {
    QMenu* menu = action->menu();
    if (menu == nullptr || !action->isVisible() || !action->isEnabled()) continue;
    bar->setActiveAction(action);
    if (!menu->actions().isEmpty()) menu->setActiveAction(menu->actions().front());
    return;
  }
}

// After F10 the arrow keys lead out of a menu onto a command of the bar itself
// ("Calibrate"), which Qt then only highlights: Enter or Space runs it, Left and Right go
// on along the bar, Escape leaves it. Any other key or a click ends this.
class BarKeys final : public QObject {
 public:
  explicit BarKeys(QMenuBar* bar) : QObject(bar), bar_(bar) {}
  void arm() {
    if (armed_) return;
    armed_ = true;
    QCoreApplication::instance()->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress) disarm();
    if (type != QEvent::KeyPress || QApplication::activePopupWidget() != nullptr) return false;
    QAction* current = bar_->activeAction();
    if (current == nullptr || current->menu() != nullptr || QApplication::activeWindow() != bar_->window()) {
      disarm();
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        bar_->setActiveAction(nullptr);
        disarm();
        current->trigger();
        return true;
      case Qt::Key_Left:
      case Qt::Key_Right:
        step(current, key->key() == Qt::Key_Right ? 1 : -1);
        return true;
      case Qt::Key_Escape:
        bar_->setActiveAction(nullptr);
        disarm();
        return true;
      default:
        bar_->setActiveAction(nullptr);
        disarm();
        return false;
    }
  }

 private:
  void step(QAction* from, int by) {
    QList<QAction*> actions;
    for (QAction* a : bar_->actions()) {
      if (a->isVisible() && a->isEnabled() && !a->isSeparator()) actions.push_back(a);
    }
    const qsizetype n = actions.size();
    const qsizetype at = actions.indexOf(from);
    if (n == 0 || at < 0) return;
    QAction* next = actions[(at + by + n) % n];
    bar_->setActiveAction(next);
    if (QMenu* menu = next->menu(); menu != nullptr && !menu->actions().isEmpty()) {
      menu->setActiveAction(menu->actions().front());
    }
  }
  void disarm() {
    if (!armed_) return;
    armed_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
  }

  QMenuBar* bar_;
  bool armed_ = false;
};

}  // namespace

QtRenderer::QtRenderer() {
  syncTimer_.setSingleShot(true);
  syncTimer_.setInterval(0);
  QObject::connect(&syncTimer_, &QTimer::timeout, &syncTimer_, [this] { sync(); });
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
    QObject::connect(app, &QApplication::focusChanged, &syncTimer_,
                     [this](QWidget*, QWidget* now) { focusMoved(now); });
  }
}

// The views go at once here, not by deleteLater, since nothing of the renderer may be called
// afterwards. A form that has meanwhile been given another observer keeps it.
QtRenderer::~QtRenderer() {
  for (auto& [form, binding] : bindings_) {
    if (binding->form().observer() == binding.get()) binding->form().setObserver(nullptr);
    if (View* view = binding->view.get()) {
      view->binder.reset();
      delete view->window.data();
    }
  }
}

void QtRenderer::attach(toolkit::Form& form) {
  // Attaching a form twice replaces its binding and window instead of adding a second one.
  detach(form);
  auto binding = std::make_unique<Binding>(*this, form);
  Binding& b = *binding;
  bindings_.emplace(&form, std::move(binding));
  form.setObserver(&b);
  // A form that is already open sends no further opening notice, so its window is built here.
  if (form.isOpen()) open(b);
}

void QtRenderer::detach(toolkit::Form& form) {
  auto it = bindings_.find(&form);
  if (it == bindings_.end()) return;
  destroyView(*it->second);
  // The form must let go of the binding before erase frees it; an observer set by someone else is
  // left in place.
  if (form.observer() == it->second.get()) form.setObserver(nullptr);
  bindings_.erase(it);
}

QtRenderer::Binding* QtRenderer::bindingOf(const toolkit::Form& form) const {
  auto it = bindings_.find(&form);
  return it == bindings_.end() ? nullptr : it->second.get();
}

QtRenderer::View* QtRenderer::viewOf(const toolkit::Form& form) const {
  Binding* binding = bindingOf(form);
  return binding == nullptr ? nullptr : binding->view.get();
}

QWidget* QtRenderer::window(const toolkit::Form& form) const {
  View* view = viewOf(form);
  return view == nullptr ? nullptr : view->window.data();
}

QWidget* QtRenderer::widget(const toolkit::Control& control) const {
  View* view = viewOf(control.form());
  if (view == nullptr || control.index() >= view->entries.size()) return nullptr;
  const Entry& e = view->entries[control.index()];
  // The index only finds the slot. The pointer test makes sure that the slot was built for this
  // very control, and not for another with the same index.
  return e.control == &control ? e.widget : nullptr;
}

// ---- model to view ----

void QtRenderer::Binding::controlChanged(toolkit::Control& control) {
  // Still opening: the widgets are built from the model as it then is.
  if (view) renderer_.changed(*view, control);
}

void QtRenderer::Binding::formOpened(toolkit::Form&) { renderer_.open(*this); }

void QtRenderer::Binding::formClosed(toolkit::Form&) { renderer_.destroyView(*this); }

void QtRenderer::Binding::formRaised(toolkit::Form&) {
  if (view) renderer_.raise(*view);
}

void QtRenderer::Binding::focusRequested(toolkit::Control& control) {
  if (!view || control.index() >= view->entries.size()) return;
  const Entry& e = view->entries[control.index()];
  if (e.control == &control && e.widget != nullptr) e.widget->setFocus(Qt::OtherFocusReason);
}

// Each window keeps the control that last had its focus, as Qt keeps its focus widget:
// focus going to another window leaves it as it was.
void QtRenderer::focusMoved(QWidget* now) {
  if (now == nullptr) return;
  for (auto& [form, binding] : bindings_) {
    View* view = binding->view.get();
    if (view == nullptr || view->window != now->window()) continue;
    toolkit::Control* control = nullptr;
    for (const Entry& e : view->entries) {
      if (e.widget != nullptr && (e.widget == now || e.widget->isAncestorOf(now))) control = e.control;
    }
    binding->form().noteFocus(control);
    return;
  }
}

void QtRenderer::open(Binding& binding) {
  // A form opened again gets a new window built from its present controls; the old view is taken
  // down first.
  destroyView(binding);
  binding.view = std::make_unique<View>();
  View& v = *binding.view;
  v.form = &binding.form();
  // The binder is the context object of the connections that build makes, so it has to exist
  // before that call.
  v.binder = std::make_unique<QObject>();
  build(v);
}

void QtRenderer::raise(View& view) {
  QWidget* w = view.window;
  if (w == nullptr) return;
  // Only the minimized bit is cleared, so a maximized window comes back maximized.
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->show();
  w->raise();
  w->activateWindow();
}

void QtRenderer::destroyView(Binding& binding) {
  // The view is taken out of the binding first, so a notice that arrives during the teardown finds
  // no view and does nothing.
  std::unique_ptr<View> view = std::move(binding.view);
  if (!view) return;
  view->binder.reset();  // no signal of the old widgets reaches the discarded controls
  if (auto* w = static_cast<FormWindow*>(view->window.data())) {
    // The window lives on until its deferred deletion and must not call back into the renderer in
    // that time.
    w->onCloseRequest = nullptr;
    w->hide();
    // Later: this may run inside a signal of one of the window's own widgets.
    w->deleteLater();
  }
}

void QtRenderer::changed(View& view, toolkit::Control& control) {
  // Every write of a cell comes here, by the dozen in a Calc All and by the ten thousand
  // in a search, and reads only the packed flags. The view is built from the controls
  // the form has while it is open (closing it destroys the view): the index is the slot.
  const std::size_t i = control.index();
  if (i >= view.flags.size()) return;
  if (view.mark(i)) anyDirty_ = true;
  // Outside a handler the change waits for the timer. Inside one, a progress bar is shown right
  // away, and everything else stays marked until dispatch ends and schedules the pass.
  if (busy_ == 0) {
    scheduleSync();
  } else if ((view.flags[i] & View::kProgress) != 0) {
    pushProgressNow(view.entries[i]);
  }
}

void QtRenderer::markDirty(toolkit::Control& control) {
  View* view = viewOf(control.form());
  if (view == nullptr || control.index() >= view->entries.size()) return;
  // No pass is scheduled here: the callers mark controls while a handler runs, and the end of
  // dispatch does the scheduling.
  if (view->entries[control.index()].control == &control && view->mark(control.index())) anyDirty_ = true;
}

void QtRenderer::scheduleSync() {
  // One pending pass is enough, since it takes in whatever has been marked by the time it runs.
  if (syncScheduled_) return;
  syncScheduled_ = true;
  syncTimer_.start();
}

void QtRenderer::sync() {
  syncScheduled_ = false;
  // While a handler runs only progress is shown; the handler's end schedules the rest.
  if (busy_ > 0) return;
  flush();
}

void QtRenderer::flush() {
  if (!anyDirty_) return;
  anyDirty_ = false;
  // The former value is restored at the end, not simply false, so that a call made while syncing_
  // is already set leaves the outer guard standing.
  const bool wasSyncing = syncing_;
  syncing_ = true;
  for (auto& [form, binding] : bindings_) {
    View* view = binding->view.get();
    if (view == nullptr) continue;
    // Applying writes widgets only, and the view ignores their signals meanwhile.
    for (std::size_t k = 0; k < view->dirtyCount; ++k) {
      const std::uint32_t i = view->dirty[k];
      view->flags[i] &= static_cast<std::uint8_t>(~View::kDirty);
      apply(view->entries[i]);
    }
    view->dirtyCount = 0;
  }
  syncing_ = wasSyncing;
}

void QtRenderer::apply(Entry& e) {
  QWidget* w = e.widget;
  toolkit::Control& c = *e.control;
  switch (c.kind()) {
    case ControlKind::TextBox: {
      const auto& box = static_cast<const toolkit::TextBox&>(c);
      if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // Equal texts are left alone, so a box the user is typing in keeps its cursor.
        const QString text = toQString(box.text());
        if (edit->text() != text) edit->setText(text);
        // A box the program wrote shows its beginning, unless the user is in it.
        if (edit->window()->focusWidget() != edit) edit->setCursorPosition(0);
        if (auto* boxEdit = dynamic_cast<BoxEdit*>(edit)) boxEdit->setWarned(box.warned());
      } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        const QString text = plainText(box.text());
        if (plain->toPlainText() != text) plain->setPlainText(text);
      }
      break;
    }
    case ControlKind::Label: {
      const auto& label = static_cast<const toolkit::Label&>(c);
      auto* ql = static_cast<CellLabel*>(w);
      if (label.caption() != e.shownCaption) {
        e.shownCaption = label.caption();
        // QLabel tells screen readers of the new name itself.
        ql->setCaption(toQString(e.shownCaption));
      }
      if (!(label.backColor() == e.shownBack)) {
        setColors(ql, QPalette::Window, label.backColor(), QPalette::WindowText, c.design().fore);
        e.shownBack = label.backColor();
      }
      break;
    }
    case ControlKind::CommandButton: {
      auto* button = static_cast<QPushButton*>(w);
      const QString caption = captionText(static_cast<const toolkit::CommandButton&>(c).caption());
      if (button->text() != caption) button->setText(caption);
      break;
    }
    case ControlKind::OptionButton: {
      auto* radio = static_cast<QRadioButton*>(w);
      const bool on = static_cast<const toolkit::OptionButton&>(c).checked();
      if (radio->isChecked() != on) {
        // An exclusive radio button cannot be cleared directly; the model may clear all.
        const bool exclusive = radio->autoExclusive();
        if (!on) radio->setAutoExclusive(false);
        radio->setChecked(on);
        radio->setAutoExclusive(exclusive);
      }
      break;
    }
    case ControlKind::ProgressBar:
      applyProgress(e);
      break;
    case ControlKind::Line:
      break;
  }
  if (c.note() != e.shownNote) applyNote(e);
  if (QWidget* parent = w->parentWidget(); parent != nullptr && w->isVisibleTo(parent) != c.visible()) {
    w->setVisible(c.visible());
  }
}

void QtRenderer::applyProgress(Entry& e) {
  const auto& bar = static_cast<const toolkit::ProgressBar&>(*e.control);
  auto* qbar = static_cast<QProgressBar*>(e.widget);
  const int lo = toInt(bar.min());
  // A maximum below the minimum is raised to it, giving an empty range instead of a reversed one.
  const int hi = std::max(lo, toInt(bar.max()));
  if (qbar->minimum() != lo || qbar->maximum() != hi) qbar->setRange(lo, hi);
  // QProgressBar ignores a value outside its range, so the range is set first and the value is
  // clamped to it: with 0 to 100, 120.7 rounds to 121 and is shown as 100.
  const int value = std::clamp(toInt(bar.value()), lo, hi);
  if (qbar->value() != value) qbar->setValue(value);
}

void QtRenderer::pushProgressNow(Entry& e) {
  if (!e.widget->isVisible()) return;
  // Updates that come too soon after the last one are dropped, which keeps a tight loop from
  // spending its time on painting. The entry is still marked dirty, so the final value appears in
  // the pass after the handler. The first update always goes through, as the clock is not yet
  // running.
  if (progressClock_.isValid() && progressClock_.elapsed() < progressInterval_.count()) return;
  const bool wasSyncing = syncing_;
  syncing_ = true;
  applyProgress(e);
  // Restored before events are processed below, so syncing_ covers only the write to the bar.
  syncing_ = wasSyncing;
  e.widget->repaint();
  // Lets the window system show the bar; user input waits until the handler ends.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // Started after the painting and the events, so the interval counts only the time that follows
  // them.
  progressClock_.start();
}

// ---- view to model ----

template <class F>
void QtRenderer::dispatch(F&& call) {
  // A count and not a flag, so that only the end of the outermost handler lifts the block on
  // input. Exceptions derived from std::exception are logged and stopped here, because they must
  // not pass through Qt's event handling.
  ++busy_;
  try {
    call();
  } catch (const std::exception& ex) {
    qWarning("A window handler failed: %s", ex.what());
  }
  --busy_;
  // Changes made by the handler, and controls marked by refused input, are brought to the widgets
  // from here.
  if (busy_ == 0 && anyDirty_) scheduleSync();
}

void QtRenderer::userEdit(toolkit::TextBox& box, const QString& text) {
  // The signal comes from the renderer's own write to the widget, so the model has this text
  // already.
  if (syncing_) return;
  if (busy_ > 0) {
    markDirty(box);  // refused: the widget gets the model's text back
    return;
  }
  // The call runs before dispatch returns, so holding the box by reference is enough. The lambda
  // is mutable so that the string can be moved out of it.
  dispatch([&box, s = text.toStdString()]() mutable { box.userEdit(std::move(s)); });
}

void QtRenderer::userCheck(toolkit::OptionButton& option) {
  if (syncing_) return;
  if (busy_ > 0) {
    // Qt has already moved the mark from one button to another, so at least two widgets may now
    // differ from the model; all option buttons are marked and set back together.
    for (const auto& c : option.form().controls()) {
      if (c->kind() == ControlKind::OptionButton) markDirty(*c);
    }
    return;
  }
  dispatch([&option] { option.setChecked(true); });
}

void QtRenderer::userClick(toolkit::CommandButton& button) {
  // A click during a handler is dropped and not kept for later. Unlike an edit it leaves nothing
  // in the widget to put back.
  if (syncing_ || busy_ > 0) return;
  dispatch([&button] { button.click(); });
}

void QtRenderer::userMenu(toolkit::MenuItem& item) {
  if (syncing_ || busy_ > 0) return;
  dispatch([&item] { item.click(); });
}

bool QtRenderer::userClose(toolkit::Form& form) {
  // The refusal goes back to closeEvent, which then keeps the window open until the handler has
  // ended.
  if (busy_ > 0) return false;
  dispatch([&form] { form.close(); });
  return true;
}

bool QtRenderer::userKey(toolkit::Form& form, toolkit::Key key) {
  if (syncing_ || busy_ > 0) return false;
  View* view = viewOf(form);
  if (view == nullptr) return false;
  toolkit::Control* focus = nullptr;
  if (QWidget* focused = QApplication::focusWidget()) {
    for (const Entry& e : view->entries) {
      if (e.widget == focused) focus = e.control;
    }
  }
  bool handled = false;
  dispatch([&] { handled = form.pressKey(key, focus); });
  return handled;
}

void QtRenderer::showMessageBox(const toolkit::Form* owner, const std::string& title, const std::string& text) {
  // The box may be opened from within a handler, whose writes would otherwise stay unseen until it
  // ends; the user should see them behind the box.
  flush();
  // The qualified name picks the free function over this method. An owner without an open window
  // gives a box without a parent.
  tav::qt::showMessageBox(owner == nullptr ? nullptr : window(*owner), title, text);
}

// ---- building ----

void QtRenderer::build(View& view) {
  const toolkit::Form& form = *view.form;
  const toolkit::FormDesign& design = form.design();

  auto* win = new FormWindow;
  view.window = win;
  win->setObjectName(toQString(design.name));
  win->setWindowTitle(toQString(design.caption));
  if (!design.description.empty()) win->setAccessibleDescription(toQString(design.description));

  Qt::WindowFlags flags =
      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (design.minimizeButton) flags |= Qt::WindowMinimizeButtonHint;
  if (design.maximizeButton && design.resizable) flags |= Qt::WindowMaximizeButtonHint;
  win->setWindowFlags(flags);

  auto* client = new QWidget(win);
  client->setFont(fontFor(design.font));
  win->setCentralWidget(client);

  const auto& controls = form.controls();
  view.entries.resize(controls.size());
  view.flags.resize(controls.size());
  for (std::size_t i = 0; i < controls.size(); ++i) {
    view.entries[i].control = controls[i].get();
    view.flags[i] = controls[i]->kind() == ControlKind::ProgressBar ? View::kProgress : 0;
  }
  view.dirty.resize(controls.size());
  // Labels and lines lie beneath the other controls, as in the designer.
  auto graphical = [](ControlKind k) { return k == ControlKind::Label || k == ControlKind::Line; };
  for (Entry& e : view.entries) {
    if (graphical(e.control->kind())) e.widget = makeWidget(view, e, client);
  }
  for (Entry& e : view.entries) {
    if (!graphical(e.control->kind())) e.widget = makeWidget(view, e, client);
  }
  fitTexts(view);
  chainTabs(view);

  if (!form.menus().empty()) {
    QMenuBar* bar = win->menuBar();
    buildMenus(view, bar);
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), win);
    auto* barKeys = new BarKeys(bar);
    QObject::connect(f10, &QShortcut::activated, view.binder.get(), [bar, barKeys] {
      barKeys->arm();
      openFirstMenu(bar);
    });
  }
  bindKeys(view);
  std::vector<QWidget*> fillers;
  for (Entry& e : view.entries) {
    if (e.control->design().fillsWindow && e.widget != nullptr) fillers.push_back(e.widget);
  }
  if (design.resizable && !fillers.empty()) new FillClient(client, std::move(fillers));

  const QSize clientSize(twipsToPixels(design.clientWidth), twipsToPixels(design.clientHeight));
  win->ensurePolished();
  int barHeight = 0;
  if (QMenuBar* bar = win->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
    barHeight = bar->heightForWidth(clientSize.width());
    if (barHeight < 0) barHeight = bar->sizeHint().height();
  }
  const QSize wanted(clientSize.width(), clientSize.height() + barHeight);
  const QSize room = roomOnScreen();
  if (design.resizable) {
    win->resize(wanted.boundedTo(room));
  } else if (wanted.width() <= room.width() && wanted.height() <= room.height()) {
    client->setFixedSize(clientSize);
    win->layout()->setSizeConstraint(QLayout::SetFixedSize);
    win->layout()->activate();
  } else {
    scrollClient(view, client, clientSize, wanted, room);
  }

  win->onCloseRequest = [this, f = view.form] { return userClose(*f); };
  win->onKey = [this, f = view.form](toolkit::Key key) { return userKey(*f, key); };
  placeWindow(view);
  win->show();
}

QWidget* QtRenderer::makeWidget(View& view, Entry& e, QWidget* parent) {
  toolkit::Control& c = *e.control;
  const toolkit::ControlDesign& d = c.design();
  QObject* binder = view.binder.get();
  QWidget* w = nullptr;

  switch (c.kind()) {
    case ControlKind::TextBox: {
      auto& box = static_cast<toolkit::TextBox&>(c);
      if (d.multiline) {
        auto* plain = new BoxText(parent);
        plain->setLineWrapMode(QPlainTextEdit::NoWrap);
        plain->setTabChangesFocus(true);
        plain->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        plain->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        if (d.border == toolkit::Border::None) plain->setFrameShape(QFrame::NoFrame);
        plain->setPlainText(plainText(box.text()));
        QObject::connect(plain, &QPlainTextEdit::textChanged, binder,
                         [this, &box, plain] { userEdit(box, plain->toPlainText()); });
        w = plain;
      } else {
        auto* edit = new BoxEdit(parent);
        edit->setFrame(d.border != toolkit::Border::None);
        edit->setAlignment(alignmentFor(d.align) | Qt::AlignVCenter);
        edit->setMaxLength(std::numeric_limits<int>::max());
        edit->setText(toQString(box.text()));
        edit->setCursorPosition(0);
        edit->setWarned(box.warned());
        // Every change that is not the model's own write: typing, pasting, undo, and a
        // screen reader's or another program's setText.
        QObject::connect(edit, &QLineEdit::textChanged, binder,
                         [this, &box](const QString& text) { userEdit(box, text); });
        w = edit;
      }
      setColors(w, QPalette::Base, d.back, QPalette::Text, d.fore);
      w->setAccessibleName(humanText(d));
      if (!d.tabStop) w->setFocusPolicy(Qt::ClickFocus);
      break;
    }
    case ControlKind::Label: {
      auto& label = static_cast<toolkit::Label&>(c);
      auto* ql = new CellLabel(parent);
      ql->setTextFormat(Qt::PlainText);
      ql->setWordWrap(true);
      ql->setIndent(1);  // narrow cells need every pixel
      ql->setAlignment(alignmentFor(d.align) | Qt::AlignTop);
      if (d.border != toolkit::Border::None) {
        ql->setFrameShape(QFrame::Box);
        ql->setFrameShadow(QFrame::Plain);
        ql->setLineWidth(1);
      }
      ql->setAutoFillBackground(true);
      setColors(ql, QPalette::Window, label.backColor(), QPalette::WindowText, d.fore);
      e.shownBack = label.backColor();
      e.shownCaption = label.caption();
      ql->setText(toQString(e.shownCaption));
      w = ql;
      break;
    }
    case ControlKind::CommandButton: {
      auto& button = static_cast<toolkit::CommandButton&>(c);
      auto* qb = new CommandWidget(captionText(button.caption()), parent);
      qb->setAutoDefault(false);
      if (!d.tabStop) qb->setFocusPolicy(Qt::ClickFocus);
      QObject::connect(qb, &QPushButton::clicked, binder, [this, &button] { userClick(button); });
      w = qb;
      break;
    }
    case ControlKind::OptionButton: {
      auto& option = static_cast<toolkit::OptionButton&>(c);
      // Siblings of one parent: every option button of the window is one group.
      auto* radio = new QRadioButton(captionText(option.caption()), parent);
      radio->setChecked(option.checked());
      QObject::connect(radio, &QRadioButton::toggled, binder, [this, &option](bool on) {
        if (on) userCheck(option);
      });
      w = radio;
      break;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setTextVisible(false);
      w = bar;
      e.widget = w;
      applyProgress(e);
      w->setAccessibleName(humanText(d));
      break;
    }
    case ControlKind::Line: {
      w = new LineWidget(lineStart(d), lineEnd(d), d.fore, parent);
      w->setAccessibleName(humanText(d));
      break;
    }
  }

  w->setObjectName(toQString(d.name));
  if (c.kind() == ControlKind::Line) {
    const int m = LineWidget::kMargin;
    w->setGeometry(pixelRect(d).adjusted(-m, -m, m, m));
  } else {
    w->setGeometry(pixelRect(d));
    w->setFont(fontFor(d.font));
  }
  w->setAccessibleDescription(toQString(c.accessibleDescription()));
  if (!c.visible()) w->hide();
  e.widget = w;
  if (!c.note().empty()) applyNote(e);
  return w;
}

void QtRenderer::applyNote(Entry& e) {
  // Noted first, so that apply writes the note again only when it has changed.
  e.shownNote = e.control->note();
  const QString note = toQString(e.shownNote);
  if (auto* cell = dynamic_cast<CellLabel*>(e.widget)) {
    cell->setNote(note);
  } else {
    e.widget->setToolTip(note);
  }
  e.widget->setAccessibleDescription(toQString(e.control->accessibleDescription()));
}

// Labels and option buttons whose text needs more room than the design gives take what
// is free around them; a label that still lacks room draws its text smaller or cut.
void QtRenderer::fitTexts(View& view) {
  const toolkit::FormDesign& design = view.form->design();
  const QRect bounds(0, 0, twipsToPixels(design.clientWidth), twipsToPixels(design.clientHeight));
  std::vector<QRect> rects;
  rects.reserve(view.entries.size());
  // A working copy of all the rectangles. It is updated as widgets grow, so a later one sees the
  // space that earlier ones have taken.
  for (const Entry& e : view.entries) rects.push_back(e.widget->geometry());
  for (std::size_t i = 0; i < view.entries.size(); ++i) {
    Entry& e = view.entries[i];
    QSize needed;
    Qt::Alignment align;
    auto* label = dynamic_cast<CellLabel*>(e.widget);
    if (label != nullptr) {
      // makeWidget sets text and font without fitting them, so fits() means something only after
      // this call.
      label->refit();
      if (label->fits()) continue;
      needed = label->oneLineSize();
      align = label->alignment();
    } else if (auto* radio = qobject_cast<QRadioButton*>(e.widget)) {
      needed = radio->sizeHint();
      align = Qt::AlignLeft | Qt::AlignVCenter;
    } else {
      continue;
    }
    // The design already gives the space asked for, so growing would gain nothing.
    if (needed.width() <= rects[i].width() && needed.height() <= rects[i].height()) continue;
    std::vector<QRect> others;
    for (std::size_t k = 0; k < rects.size(); ++k) {
      if (k != i) others.push_back(rects[k]);
    }
    rects[i] = grownRect(rects[i], needed, align, bounds, others);
    e.widget->setGeometry(rects[i]);
    // Qt holds back resize events until a widget is shown, so the label is fitted to its new size
    // by hand.
    if (label != nullptr) label->refit();
  }
}

// Tab moves through the controls in design order, which the designs keep in the order
// of reading (the Options window in the order its design gives); a control beyond a
// window's design, listed after all of it, comes right after the one it names.
void QtRenderer::chainTabs(View& view) {
  std::vector<const Entry*> order;
  for (const Entry& e : view.entries) {
    // Such a control is added by the loop below, behind the one it names: with A, B and a C that
    // names A, the order becomes A, C, B.
    if (!e.control->design().tabAfter.empty()) continue;
    order.push_back(&e);
    for (const Entry& later : view.entries) {
      if (later.control->design().tabAfter == e.control->name()) order.push_back(&later);
    }
  }
  QWidget* previous = nullptr;
  for (const Entry* e : order) {
    // Labels, lines and boxes that take focus only by a click are no links in the chain.
    if (!(e->widget->focusPolicy() & Qt::TabFocus)) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, e->widget);
    previous = e->widget;
  }
}

namespace {
// Collects a whole menu level, since withMnemonics works on all captions of a level together.
std::vector<std::string> captionsOf(const std::vector<std::unique_ptr<toolkit::MenuItem>>& items) {
  std::vector<std::string> captions;
  captions.reserve(items.size());
  for (const auto& item : items) captions.push_back(item->caption());
  return captions;
}
}  // namespace

void QtRenderer::buildMenus(View& view, QMenuBar* bar) {
  const auto& items = view.form->menus();
  const QStringList captions = withMnemonics(captionsOf(items));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QString& caption = captions[static_cast<qsizetype>(i)];
    // An entry of the bar without items of its own becomes a plain action that runs when it is
    // chosen.
    if (items[i]->items().empty()) {
      bindAction(view, bar->addAction(caption), items[i].get());
    } else {
      addSubmenu(view, bar->addMenu(caption), *items[i]);
    }
  }
}

void QtRenderer::addSubmenu(View& view, QMenu* menu, toolkit::MenuItem& title) {
  // The menu and its action both carry the name, so either can be found by it.
  menu->setObjectName(toQString(title.name()));
  menu->menuAction()->setObjectName(toQString(title.name()));
  // A title's Click runs as its submenu opens.
  QObject::connect(menu, &QMenu::aboutToShow, view.binder.get(), [this, &title] { userMenu(title); });
  const auto& items = title.items();
  const QStringList captions = withMnemonics(captionsOf(items));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const QString& caption = captions[static_cast<qsizetype>(i)];
    if (items[i]->items().empty()) {
      bindAction(view, menu->addAction(caption), items[i].get());
    } else {
      // Calls itself for each deeper level, so the nesting may go as far as the model's menus do.
      addSubmenu(view, menu->addMenu(caption), *items[i]);
    }
  }
}

void QtRenderer::bindAction(View& view, QAction* action, toolkit::MenuItem* item) {
  action->setObjectName(toQString(item->name()));
  // The item is held by pointer, so it must live as long as the connection, which ends with the
  // binder.
  QObject::connect(action, &QAction::triggered, view.binder.get(), [this, item] { userMenu(*item); });
}

// A key of a menu item is shown beside it and works while the menu is shut; a key of a
// command of the window's own is an action of the window.
void QtRenderer::bindKeys(View& view) {
  QWidget* win = view.window;
  for (const toolkit::KeyDesign& k : view.form->design().keys) {
    toolkit::MenuItem* item = view.form->findMenu(k.command);
    if (item == nullptr) continue;
    const QKeySequence keys(toQString(k.keys), QKeySequence::PortableText);
    auto* action = win->findChild<QAction*>(toQString(k.command));
    if (action == nullptr) {
      action = new QAction(win);
      action->setText(toQString(k.description));
      bindAction(view, action, item);
      win->addAction(action);
    }
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
  }
}

// A window larger than the screen (a small screen, or a large scale) fits its available
// area and scrolls its controls; it may grow up to the size of its design. Wherever the
// focus goes, by Tab, an access key or a screen reader, the control is scrolled into view.
void QtRenderer::scrollClient(View& view, QWidget* client, QSize clientSize, QSize wanted, QSize room) {
  auto* win = static_cast<QMainWindow*>(view.window.data());
  client->setFixedSize(clientSize);
  auto* scroll = new QScrollArea;
  scroll->setObjectName(win->objectName() + "Scroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setFocusPolicy(Qt::NoFocus);  // Tab goes from control to control, as without it
  scroll->setWidgetResizable(false);
  scroll->setWidget(win->takeCentralWidget());
  win->setCentralWidget(scroll);
  QObject::connect(qApp, &QApplication::focusChanged, view.binder.get(), [scroll, client](QWidget*, QWidget* now) {
    if (now == nullptr || !client->isAncestorOf(now)) return;
    // The whole control, not only a box's cursor, which is all ensureWidgetVisible shows.
    const QRect at(now->mapTo(client, QPoint(0, 0)), now->size());
    scroll->ensureVisible(at.center().x(), at.center().y(), at.width() / 2 + 1, at.height() / 2 + 1);
  });
  const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
  win->setMaximumSize(wanted + QSize(bar, bar));
  // A scroll bar along one side takes room from the other: give it back where it fits.
  QSize size = wanted;
  if (wanted.width() > room.width()) size.rheight() += bar;
  if (wanted.height() > room.height()) size.rwidth() += bar;
  win->resize(size.boundedTo(room));
}

void QtRenderer::placeWindow(View& view) {
  QWidget* win = view.window;
  // Without this the window system chooses the position.
  if (!view.form->design().centred) return;
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect avail = screen->availableGeometry();
  const QSize size = win->size();
  // Centred, but never with the title bar off the top or left edge.
  const int x = std::max(avail.left(), avail.center().x() - size.width() / 2);
  // With an available area from 0 to 1039, the centre is 519: a window 600 high starts at 219,
  // while one 1200 high would start at -81 and is moved to 0.
  const int y = std::max(avail.top(), avail.center().y() - size.height() / 2);
  win->move(x, y);
}

}  // namespace tav::qt
