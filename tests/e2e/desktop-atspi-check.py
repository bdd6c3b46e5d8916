#!/usr/bin/python3
"""The desktop program driven from outside, as a screen reader and a keyboard user drive it.

Starts the built program under Xvfb with a D-Bus session and the AT-SPI bus, once at
QT_SCALE_FACTOR 1 and once at 1.5, and checks:
  - texts set through AT-SPI EditableText reach the window: Calc All then shows the row,
    and a new Rm set the same way scales |Z| as it should;
  - boxes the program writes show their beginning (caret at 0);
  - Alt with a letter never types into a box; Alt+C opens the calibration window;
  - F10 opens a menu; Enter on a focused button presses it;
and saves a screenshot of each run. Exits 77 (skipped) when a tool is missing.
With --gtk3, one run at scale 1 under the GTK platform theme with a dark GTK theme,
as on a GNOME desktop (skipped where Qt's gtk3 theme plugin is not installed).

  tests/e2e/desktop-atspi-check.py [--gtk3] build/app/tavrelle [screenshot-dir]
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOOLS = ["Xvfb", "xdotool", "dbus-daemon", "import"]
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def skip(why):
    print(f"skipped: {why}")
    sys.exit(SKIP)


for tool in TOOLS:
    if shutil.which(tool) is None:
        skip(f"{tool} is not installed")
if not os.access(BUS_LAUNCHER, os.X_OK):
    skip("at-spi2-core is not installed")
try:
    import gi

    gi.require_version("Atspi", "2.0")
except (ImportError, ValueError):
    skip("python3-gi with gir1.2-atspi-2.0 is not installed")


class Failure(Exception):
    pass


def wait_for(what, probe, seconds=20.0):
    """The first true value of probe() within the time, else a Failure naming `what`."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            value = probe()
        except Exception:  # the tree changes under a probe while windows open and close
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(0.05)


def find(node, pred):
    """The first accessible at or under `node`, depth first, for which pred holds."""
    if node is None:
        return None
    if pred(node):
        return node
    for i in range(node.get_child_count()):
        hit = find(node.get_child_at_index(i), pred)
        if hit is not None:
            return hit
    return None


def application():
    """The program on the accessibility bus (the session's environment set first), or None."""
    from gi.repository import Atspi

    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is not None and app.get_name() == "Tavrelle":
            return app
    return None


def has_design_name(name):
    """Whether an accessible is the control `name`: its description ends with the name in brackets."""
    tag = f"[{name}]"
    return lambda a: (d := a.get_description() or "") == tag or d.endswith(" " + tag)


def expect(ok, what):
    if not ok:
        raise Failure(what)
    print(f"  ok: {what}")


class Session:
    """Xvfb, a D-Bus session with the AT-SPI bus, and the program in a directory of its own."""

    def __init__(self, program, scale, workdir, theme=None):
        self.children = []
        self.source = program
        read_fd, write_fd = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                   pass_fds=(write_fd,))
        os.close(write_fd)
        with os.fdopen(read_fd) as display:
            self.display = ":" + display.readline().strip()
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE)
        self.bus_address = bus.stdout.readline().decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display, DBUS_SESSION_BUS_ADDRESS=self.bus_address,
                        XDG_RUNTIME_DIR=workdir, XDG_DATA_HOME=os.path.join(workdir, "data"), HOME=workdir)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.spawn([BUS_LAUNCHER, "--launch-immediately"])
        appdir = os.path.join(workdir, "app")
        os.makedirs(appdir)
        shutil.copy(program, appdir)
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_SCALE_FACTOR=str(scale))
        env.pop("NO_AT_BRIDGE", None)  # the program sets it itself
        if theme == "gtk3":
            env.update(QT_QPA_PLATFORMTHEME="gtk3", GTK_THEME="Adwaita:dark")
        self.program = self.spawn([os.path.join(appdir, os.path.basename(program))], cwd=appdir, env=env)

    def spawn(self, argv, **kw):
        kw.setdefault("env", getattr(self, "env", None))
        kw.setdefault("stderr", subprocess.DEVNULL)
        child = subprocess.Popen(argv, **kw)
        self.children.append(child)
        return child

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def close(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.terminate()
                try:
                    child.wait(10)
                except subprocess.TimeoutExpired:
                    child.kill()


def check(session, shots, scale):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.bus_address
    os.environ["DISPLAY"] = session.display
    from gi.repository import Atspi

    window = {"caption": "Tavrelle"}  # the window whose controls are meant

    def frame():
        return find(application(), lambda a: a.get_role_name() == "frame" and a.get_name() == window["caption"])

    found = {}  # walking the tree over D-Bus is slow; a control stays while its window is open

    def control(name):
        """A control of the window by its design name, which ends its accessible description in brackets."""
        key = (window["caption"], name)
        if key not in found:
            hit = find(frame(), has_design_name(name))
            if hit is None:
                return None
            found[key] = hit
        return found[key]

    def text(acc):
        return Atspi.Text.get_text(acc, 0, -1)

    def set_text(name, value):
        box = wait_for(name, lambda: control(name))
        if not Atspi.EditableText.set_text_contents(box, value):
            raise Failure(f"{name} refused its text")
        wait_for(f"{name} to show {value!r}", lambda: text(control(name)) == value)

    def press(name):
        button = wait_for(name, lambda: control(name))
        Atspi.Action.do_action(button, 0)

    def cell(name):
        return control(name).get_name()

    def showing_menu():
        bar = found.setdefault("menu bar", find(frame(), lambda a: a.get_role_name() == "menu bar"))
        return find(bar, lambda a: a.get_role_name() == "popup menu" and a.get_state_set().contains(
            Atspi.StateType.SHOWING))

    def focus(name):
        Atspi.Component.grab_focus(wait_for(name, lambda: control(name)))
        wait_for(f"focus in {name}", lambda: control(name).get_state_set().contains(Atspi.StateType.FOCUSED))

    # A sanitizer build on a loaded machine takes its time to start and register.
    wait_for("the program on the accessibility bus", lambda: control("Freq1"), seconds=90.0)
    session.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tavrelle$", "windowfocus", "--sync")

    # A row typed by a screen reader, evaluated by Calc All.
    for name, value in [("Rline", "51.4"), ("Freq1", "3.6"), ("Vrv1txt", "0.3"), ("Vrm1txt", "0.5"),
                        ("Vz1txt", "0.5")]:
        set_text(name, value)
    press("btnCalcAll")
    z = float(wait_for("Z1 after Calc All", lambda: cell("Z1") if cell("Z1").strip() not in ("- - -", "") else None))
    expect(z > 0, f"Calc All shows row 1 from boxes set through AT-SPI (|Z| {z})")
    set_text("Rline", "102.8")
    press("btnCalcAll")
    z2 = float(wait_for("Z1 after a new Rm", lambda: cell("Z1") if float(cell("Z1")) != z else None))
    expect(abs(z2 / z - 2) < 0.01, f"an Rm set through AT-SPI reaches the solver ({z} -> {z2})")
    set_text("Rline", "51.4")

    # Enter on a focused button presses it.
    set_text("Vz1txt", "0.7")
    focus("btnCalcAll")
    session.xdotool("key", "Return")
    wait_for("Calc All by Enter", lambda: float(cell("Z1")) != z)
    expect(True, "Enter on the focused Calc All button evaluated the rows")

    # Alt with a letter that no menu takes never reaches the box.
    set_text("Freq1", "14.000")
    focus("Freq1")
    session.xdotool("key", "alt+x", "alt+q", "alt+2")
    time.sleep(0.3)
    expect(text(control("Freq1")) == "14.000", "Alt+X, Alt+Q, Alt+2 left the frequency box as it was")

    # F10 opens a menu; Escape closes it again.
    session.xdotool("key", "F10")
    menu = wait_for("a menu opened by F10", showing_menu)
    chosen = find(menu, lambda a: a.get_state_set().contains(Atspi.StateType.FOCUSED))
    expect(chosen is not None, f"F10 opened the {menu.get_parent().get_name()} menu at {chosen.get_name()!r}")
    session.xdotool("key", "Escape", "Escape")
    wait_for("the menu to close", lambda: not showing_menu())
    expect(text(control("Freq1")) == "14.000", "F10 and Escape typed nothing")

    # Alt+C opens the calibration window; its search writes long numbers into its boxes.
    focus("Freq1")
    session.xdotool("key", "alt+c")
    window["caption"] = "Calibrate"
    wait_for("the calibration window", lambda: control("btnCalibrate"))
    window["caption"] = "Tavrelle"
    expect(text(control("Freq1")) == "14.000", "Alt+C opened the calibration window and typed nothing")
    window["caption"] = "Calibrate"
    refs = [("10", "0.8157", "2.2934", "0.3240"), ("22", "0.4223", "1.8879", "0.7141"),
            ("100", "0.3109", "0.8270", "1.7728"), ("220", "0.7387", "0.3958", "2.2173")]
    for i, (r, vrv, vrm, vz) in enumerate(refs, start=1):
        for name, value in [(f"R{i}txt", r), (f"Vrv{i}txt", vrv), (f"Vrm{i}txt", vrm), (f"Vz{i}txt", vz)]:
            set_text(name, value)
    press("btnCalibrate")
    error = wait_for("the total error", lambda: control("Errortxt") if text(control("Errortxt")) != "Value" else None)
    expect(Atspi.Text.get_caret_offset(error) == 0,
           f"Total Error shows its beginning: caret 0 in {text(error)!r}")
    for name in ("Reqtxt", "K1txt", "K2txt", "K3txt"):
        box = control(name)
        expect(Atspi.Text.get_caret_offset(box) == 0, f"{name} shows its beginning: caret 0 in {text(box)!r}")
    # The same search by tavrelle-cli, where it lies beside the program.
    cli = os.path.join(os.path.dirname(session.source), "tavrelle-cli")
    if os.access(cli, os.X_OK):
        out = subprocess.run([cli, "calibrate", "--rline", "51.4", *[",".join(r) for r in refs]],
                             capture_output=True, text=True, check=True).stdout
        shown = {name: text(control(name)) for name in ("Errortxt", "Reqtxt", "K1txt", "K2txt", "K3txt")}
        expect(all(f'"{name}":"{value}"' in out for name, value in shown.items()),
               "the window's search shows what tavrelle-cli calibrate prints")

    time.sleep(0.3)
    path = os.path.join(shots, f"desktop-{scale}x.png")
    session.screenshot(path)
    print(f"  screenshot: {path}")


def run(program, scale, shots, theme=None):
    """One scale, in a process of its own: AT-SPI binds to the first bus it meets."""
    with tempfile.TemporaryDirectory(prefix="tavrelle-atspi-") as workdir:
        session = Session(program, scale, workdir, theme)
        try:
            check(session, shots, scale if theme is None else f"{scale}-{theme}")
            return 0
        except Failure as failure:
            print(f"  FAILED: {failure}")
            return 1
        finally:
            session.close()


GTK3_THEME_PLUGINS = "/usr/lib/*/qt6/plugins/platformthemes/libqgtk3.so"


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "--scale":
        return run(os.path.abspath(sys.argv[3]), sys.argv[2], sys.argv[4], *sys.argv[5:6])
    if len(sys.argv) >= 2 and sys.argv[1] == "--gtk3":
        if not glob.glob(GTK3_THEME_PLUGINS):
            skip("Qt's gtk3 platform theme (qt6-gtk-platformtheme) is not installed")
        program = os.path.abspath(sys.argv[2])
        shots = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else tempfile.mkdtemp(prefix="tavrelle-shots-")
        os.makedirs(shots, exist_ok=True)
        print("QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark", flush=True)
        return subprocess.run([sys.executable, __file__, "--scale", "1", program, shots, "gtk3"]).returncode
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    program = os.path.abspath(sys.argv[1])
    shots = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="tavrelle-shots-")
    os.makedirs(shots, exist_ok=True)
    failed = False
    for scale in ("1", "1.5"):
        print(f"QT_SCALE_FACTOR={scale}", flush=True)
        failed |= subprocess.run([sys.executable, __file__, "--scale", scale, program, shots]).returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
