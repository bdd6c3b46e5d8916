#!/usr/bin/python3
"""Read Into Row in the built desktop program, driven from outside as a keyboard and
screen reader user drives it, against fake SCPI meters on local ports.

Writes the meters into the program's settings before it starts, puts the focus in a
row over AT-SPI, presses Ctrl+R with xdotool and reads the boxes back over AT-SPI:
  - three meters whose values settle give the row their steady values, in the texts
    the meters' floats read back as, and the focus moves to the next row;
  - a meter that measures AC volts leaves every box as it was, and a message box
    names the reading and the meter.
Exits 77 (skipped) when a tool is missing.

  tests/e2e/desktop-meters-atspi-check.py build/app/tavrelle build/app/tavrelle-meter-helper
"""
import importlib.util
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
_spec = importlib.util.spec_from_file_location("desktop_atspi_check", os.path.join(HERE, "desktop-atspi-check.py"))
atspi_check = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(atspi_check)  # skips (77) here already when a tool is missing
Failure, Session, wait_for = atspi_check.Failure, atspi_check.Session, atspi_check.wait_for
find, application, expect = atspi_check.find, atspi_check.application, atspi_check.expect


class FakeScpiMeter:
    """Answers as the scpi-dmm driver expects: *IDN?, *OPC?, CONF? and READ? in turn."""

    def __init__(self, function, values):
        self.function, self.values = function, values
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def text(self):
        return f"scpi-dmm:conn=tcp-raw/127.0.0.1/{self.port}"

    def serve(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.talk, args=(conn,), daemon=True).start()

    def talk(self, conn):
        pending, taken = b"", 0
        with conn:
            while True:
                try:
                    data = conn.recv(512)
                except OSError:  # the helper went, as a cancelled reading's does
                    return
                if not data:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    command = line.decode().strip()
                    if command == "*IDN?":
                        answer = "Agilent Technologies,34405A,MY00000001,1.0"
                    elif command == "*OPC?":
                        answer = "1"
                    elif command == "CONF?":
                        answer = f'"{self.function} +1.000000E+01,+1.000000E-05"'
                    elif command == "READ?" and not self.values:
                        continue  # a meter that stopped answering
                    elif command == "READ?":
                        answer = "%+.8E" % self.values[min(taken, len(self.values) - 1)]
                        taken += 1
                    else:
                        continue
                    conn.sendall((answer + "\n").encode())


def write_settings(home, meters):
    folder = os.path.join(home, ".config", "Tavrelle")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "Tavrelle.conf"), "w") as f:
        f.write("[meters]\n")
        for key, meter in zip(("vrv", "vrm", "vz"), meters):
            f.write(f"{key}={meter.text()}\n")
        f.write("settleSeconds=10\n")


def session_with(program, helper, workdir, meters):
    write_settings(workdir, meters)
    # Where the program looks for its helper, seen from workdir/app/tavrelle.
    libexec = os.path.join(workdir, "libexec", "tavrelle")
    os.makedirs(libexec)
    shutil.copy(helper, libexec)
    return Session(program, 1, workdir)


def drive(session, check):
    os.environ["DBUS_SESSION_BUS_ADDRESS"] = session.bus_address
    os.environ["DISPLAY"] = session.display
    from gi.repository import Atspi

    def frame():
        return find(application(), lambda a: a.get_role_name() == "frame" and a.get_name() == "Tavrelle")

    found = {}

    def control(name):
        if name not in found:
            hit = find(frame(), atspi_check.has_design_name(name))
            if hit is None:
                return None
            found[name] = hit
        return found[name]

    def text(name):
        return Atspi.Text.get_text(control(name), 0, -1)

    def focused(name):
        return control(name).get_state_set().contains(Atspi.StateType.FOCUSED)

    def focus(name):
        Atspi.Component.grab_focus(wait_for(name, lambda: control(name)))
        wait_for(f"focus in {name}", lambda: focused(name))

    def message():
        """The text of a message box the program shows, if one is up."""
        box = find(application(), lambda a: a.get_role_name() in ("alert", "dialog") and a.get_state_set().contains(
            Atspi.StateType.SHOWING))
        label = find(box, lambda a: a.get_role_name() == "label" and "(" in (a.get_name() or ""))
        return label.get_name() if label is not None else None

    wait_for("the program on the accessibility bus", lambda: control("Freq1"))
    session.xdotool("search", "--sync", "--onlyvisible", "--name", "^Tavrelle$", "windowfocus", "--sync")
    check(session, control, text, focus, focused, message, expect)


def settled(session, control, text, focus, focused, message, expect):
    focus("Vrm3txt")
    session.xdotool("key", "ctrl+r")
    wait_for("row 3's readings", lambda: text("Vz3txt") == "0.01234", seconds=30)
    got = [text(n) for n in ("Vrv3txt", "Vrm3txt", "Vz3txt")]
    expect(got == ["1.2345", "0.5", "0.01234"], f"Ctrl+R put the settled readings into row 3: {got}")
    expect(control("Z3").get_name().strip() not in ("", "- - -"), f"row 3 was evaluated: Z {control('Z3').get_name()}")
    expect(wait_for("the focus in row 4", lambda: focused("Freq4")), "the focus moved to row 4's frequency")


def on_ac(session, control, text, focus, focused, message, expect):
    before = [text(n) for n in ("Vrv2txt", "Vrm2txt", "Vz2txt")]
    focus("Vrm2txt")
    session.xdotool("key", "ctrl+r")
    shown = wait_for("the message", message, seconds=30)
    expect(shown.startswith("Vz (scpi-dmm:") and "AC" in shown, f"the message names Vz and its meter: {shown!r}")
    got = [text(n) for n in ("Vrv2txt", "Vrm2txt", "Vz2txt")]
    expect(got == before, f"no box of row 2 changed: {got}")
    session.xdotool("key", "Return")


def ended(session, control, text, focus, focused, message, expect):
    focus("Freq1")
    session.xdotool("key", "ctrl+r")
    wait_for("the reading to start", lambda: find_panel(session))
    session.program.terminate()
    status = session.program.wait(10)
    expect(status == 0, f"SIGTERM during a reading ended the program with status {status}")
    state = os.path.join(session.env["XDG_DATA_HOME"], "tavrelle", "RFinit")
    expect(os.path.getsize(state) > 0, f"the state file was written: {state}")


def find_panel(session):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Read Into Row$"], env=session.env,
                         capture_output=True, text=True).stdout
    return out.strip() != ""


CASES = {
    "settled": ("three meters that settle", settled,
                lambda: [FakeScpiMeter("VOLT", [1.31, 1.27, 1.2345]), FakeScpiMeter("VOLT", [0.52, 0.5]),
                         FakeScpiMeter("VOLT", [0.01234])]),
    "ac": ("a meter on AC volts", on_ac,
           lambda: [FakeScpiMeter("VOLT", [1.2345]), FakeScpiMeter("VOLT", [0.5]), FakeScpiMeter("VOLT:AC", [0.3])]),
    "sigterm": ("SIGTERM during a reading", ended,
                lambda: [FakeScpiMeter("VOLT", []), FakeScpiMeter("VOLT", []), FakeScpiMeter("VOLT", [])]),
}


def run(case, program, helper):
    """One case, in a process of its own: AT-SPI binds to the first bus it meets."""
    what, check, meters = CASES[case]
    print(what, flush=True)
    with tempfile.TemporaryDirectory(prefix="tavrelle-meters-") as workdir:
        session = session_with(program, helper, workdir, meters())
        try:
            drive(session, check)
            return 0
        except Failure as failure:
            print(f"  FAILED: {failure}")
            return 1
        finally:
            session.close()


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "--case":
        return run(sys.argv[2], sys.argv[3], sys.argv[4])
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    program, helper = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    failed = False
    for case in CASES:
        failed |= subprocess.run([sys.executable, __file__, "--case", case, program, helper]).returncode != 0
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
