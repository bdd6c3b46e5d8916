// The Qt view of the toolkit's windows. A QtRenderer observes any number of Forms: when
// one opens it builds a top-level widget with one child per control, and it binds both
// ways. User edits, clicks and menu commands go to the model; model writes are only
// marked, and one deferred pass pushes them to the widgets after the running handler
// has returned, so a handler that writes boxes thousands of times runs at model speed.
//
//   QApplication app(argc, argv);
//   QApplication::setQuitOnLastWindowClosed(false);  // end from Form::onClosed instead:
//                                                    // a Close button only hides a window
//   tav::qt::QtRenderer renderer;                    // goes before the app and the forms
//   renderer.attach(form);                           // every form, before its first show()
//   form.show();
//   return app.exec();
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/toolkit.hpp"

class QAction;
class QMenu;
class QMenuBar;

namespace tav::qt {

class QtRenderer final {
 public:
  // Needs a QApplication. Forms attached must outlive the renderer, or be detached first.
  QtRenderer();
  ~QtRenderer();
  QtRenderer(const QtRenderer&) = delete;
  QtRenderer& operator=(const QtRenderer&) = delete;

  // Becomes the form's observer; an open form gets its widgets at once.
  void attach(toolkit::Form& form);
  // Stops observing; the form's widgets go, the model stays as it is.
  void detach(toolkit::Form& form);

  // The form's top-level widget (objectName = form name) while it is open, else null.
  QWidget* window(const toolkit::Form& form) const;
  // The control's widget while its form is open, else null.
  QWidget* widget(const toolkit::Control& control) const;

  // Pushes every pending model change to the widgets now.
  void flush();
  // True while a model handler started from the view runs; the view then takes no input.
  bool busy() const { return busy_ > 0; }

  // A long handler pushes progress bar positions at most this often.
  void setProgressInterval(std::chrono::milliseconds interval) { progressInterval_ = interval; }

  // A modal message box with one OK button and no icon, over the form's window when it
  // is open. Pending changes are shown first; returns when OK is pressed.
  void showMessageBox(const toolkit::Form* owner, const std::string& title, const std::string& text);

 private:
  struct Entry {
    toolkit::Control* control = nullptr;
    QWidget* widget = nullptr;
    toolkit::Color shownBack;  // labels: the colour the widget has
    std::string shownCaption;  // labels: the caption the widget has
    std::string shownNote;     // the control's note the widget has
  };
  struct View {
    toolkit::Form* form = nullptr;
    QPointer<QWidget> window;
    std::unique_ptr<QObject> binder;  // context of every connection; deleting it unbinds
    std::vector<Entry> entries;       // by control index
    // What a change looks at, packed apart from the entries and the controls' designs so
    // that the dozens of cells a handler writes touch few cache lines.
    static constexpr std::uint8_t kDirty = 1;     // in `dirty`
    static constexpr std::uint8_t kProgress = 2;  // a progress bar, shown while a handler runs
    std::vector<std::uint8_t> flags;
    // The entries to apply, in order of their first change, in room for every control
    // (one is in it at most once), so that marking never allocates.
    std::vector<std::uint32_t> dirty;
    std::size_t dirtyCount = 0;
    // Marks entry i (below flags.size()) to be applied; false if it already was.
    bool mark(std::size_t i) {
      if ((flags[i] & kDirty) != 0 || dirtyCount == dirty.size()) return false;
      flags[i] |= kDirty;
      dirty[dirtyCount++] = static_cast<std::uint32_t>(i);
      return true;
    }
  };
  // The observer of one attached form. A change finds its entry by the control's index:
  // the searches write boxes by the ten thousand, and nothing is looked up per write.
  class Binding final : public toolkit::FormObserver {
   public:
    Binding(QtRenderer& renderer, toolkit::Form& form) : renderer_(renderer), form_(form) {}
    void controlChanged(toolkit::Control& control) override;
    void formOpened(toolkit::Form& form) override;
    void formClosed(toolkit::Form& form) override;
    void formRaised(toolkit::Form& form) override;
    void focusRequested(toolkit::Control& control) override;

    toolkit::Form& form() const { return form_; }
    std::unique_ptr<View> view;  // while the form is open

   private:
    QtRenderer& renderer_;
    toolkit::Form& form_;
  };

  Binding* bindingOf(const toolkit::Form& form) const;
  View* viewOf(const toolkit::Form& form) const;
  void open(Binding& binding);
  void raise(View& view);
  void build(View& view);
  QWidget* makeWidget(View& view, Entry& entry, QWidget* parent);
  void fitTexts(View& view);
  void chainTabs(View& view);
  void buildMenus(View& view, QMenuBar* bar);
  void addSubmenu(View& view, QMenu* menu, toolkit::MenuItem& title);
  void bindAction(View& view, QAction* action, toolkit::MenuItem* item);
  void bindKeys(View& view);
  void focusMoved(QWidget* now);
  void placeWindow(View& view);
  void scrollClient(View& view, QWidget* client, QSize clientSize, QSize wanted, QSize room);
  void destroyView(Binding& binding);

  void changed(View& view, toolkit::Control& control);
  void markDirty(toolkit::Control& control);
  void scheduleSync();
  void sync();
  void apply(Entry& entry);
  void applyProgress(Entry& entry);
  static void applyNote(Entry& entry);
  void pushProgressNow(Entry& entry);

  // Runs a model call started by the user; re-entry while one runs is refused by the callers.
  template <class F>
  void dispatch(F&& call);
  void userEdit(toolkit::TextBox& box, const QString& text);
  void userCheck(toolkit::OptionButton& option);
  void userClick(toolkit::CommandButton& button);
  void userMenu(toolkit::MenuItem& item);
  bool userClose(toolkit::Form& form);
  // A window key no control took: true when the window acted on it.
  bool userKey(toolkit::Form& form, toolkit::Key key);

  std::unordered_map<const toolkit::Form*, std::unique_ptr<Binding>> bindings_;
  int busy_ = 0;
  bool syncing_ = false;
  bool syncScheduled_ = false;
  bool anyDirty_ = false;
  QTimer syncTimer_;
  QElapsedTimer progressClock_;
  std::chrono::milliseconds progressInterval_{50};
};

}  // namespace tav::qt
