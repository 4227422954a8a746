#!/usr/bin/env python3
"""Reads pelko's windows through the accessibility bus, as a screen reader does, and checks
what it finds. Drives the program by the same bus: pressing a control runs its action.

    accessibility-tree.py APPLICATION_NAME

Prints one line per check; exit status 0 when all passed, 1 otherwise."""

import subprocess
import sys
import time

import pyatspi

failures = 0


def say(line):
    print(line, flush=True)


def check(ok, what):
    global failures
    if ok:
        say("ok: " + what)
    else:
        failures += 1
        say("FAIL: " + what)
    return ok


def wait_for(seconds, probe):
    end = time.monotonic() + seconds
    while True:
        value = probe()
        if value or time.monotonic() > end:
            return value
        time.sleep(0.1)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def has(node, state):
    # States change while the script runs: read them afresh, not from the library's cache.
    node.clear_cache()
    return node.getState().contains(state)


def find_application(name):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
            return app
    return None


def top_window(app, probe):
    for window in app:
        if window is not None and probe(window):
            return window
    return None


def reachable(window):
    """The controls the keyboard reaches: focusable and showing. The rows of a list are left
    out: Qt reports them showing even on a hidden page, and the list, not its rows, is the stop."""
    return [node for node in descendants(window)
            if node.getRole() not in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL)
            and has(node, pyatspi.STATE_FOCUSABLE) and has(node, pyatspi.STATE_SHOWING)]


def check_names(window, what, least):
    controls = reachable(window)
    names = [node.name for node in controls]
    unnamed = [node.getRoleName() for node in controls if not node.name]
    repeated = sorted({name for name in names if name and names.count(name) > 1})
    check(len(controls) >= least, f"{what}: {len(controls)} controls the keyboard reaches (at least {least}): "
                                  f"{', '.join(names)}")
    check(not unnamed, f"{what}: every one has a name (unnamed: {unnamed})")
    check(not repeated, f"{what}: no name repeats (repeated: {repeated})")
    return {node.name: node for node in controls}


def press(node, *wanted):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for name in wanted:
        if name in names:
            return action.doAction(names.index(name))
    raise AssertionError(f"{node.name} offers none of {wanted}: {names}")


def named(window, name):
    for node in descendants(window):
        if node.name == name:
            return node
    return None


def main():
    application = sys.argv[1]
    app = wait_for(20, lambda: find_application(application))
    if not check(app is not None, f"the application {application} is on the accessibility bus "
                                  f"({[a.name for a in pyatspi.Registry.getDesktop(0) if a is not None]})"):
        return 1
    main_window = wait_for(10, lambda: top_window(app, lambda w: w.name == "Pelko"))
    if not check(main_window is not None, "the main window is on the bus"):
        return 1

    # The decoration panel open: the specified 40 Tab stops, each named for what it is for.
    controls = check_names(main_window, "main window, panel open", 40)
    for name, role in (("引用符 color", pyatspi.ROLE_TEXT), ("引用文 face", pyatspi.ROLE_TEXT),
                       ("罫線 <b>", pyatspi.ROLE_CHECK_BOX), ("引用符", pyatspi.ROLE_COMBO_BOX),
                       ("上下罫線", pyatspi.ROLE_COMBO_BOX), ("形態", pyatspi.ROLE_COMBO_BOX)):
        node = controls.get(name)
        check(node is not None and node.getRole() == role, f"'{name}' is a {pyatspi.Role(role)}")
    marks = controls.get("引用符")
    if marks is not None:
        labels = [target.name for relation in marks.getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        check(any("引用符" in label for label in labels), f"the quote-mark list is labelled by its label ({labels})")

    # Closed, the panel's controls are neither showing nor reachable.
    press(controls["HTMLタグを付加する"], "Toggle", "Press")
    closed = wait_for(5, lambda: len(reachable(main_window)) == 8 and reachable(main_window))
    check(bool(closed), f"main window, panel closed: 8 controls the keyboard reaches "
                        f"({len(reachable(main_window))})")
    for name in ("引用符 color", "引用文 その他の属性", "テスト表示", "改行を<br>に変換する"):
        node = named(main_window, name)
        check(node is None or not has(node, pyatspi.STATE_SHOWING), f"'{name}' of the closed panel is not showing")

    # The settings dialog: a page tab list with a named tab per page, the selected one marked.
    press(controls["設定"], "Press")
    dialog = wait_for(10, lambda: top_window(app, lambda w: any(
        n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST for n in descendants(w))))
    if not check(dialog is not None, "the settings dialog shows a page tab list"):
        return 1
    check_names(dialog, "settings dialog", 6)
    strip = next(n for n in descendants(dialog) if n.getRole() == pyatspi.ROLE_PAGE_TAB_LIST)
    tabs = list(strip)
    check([t.getRole() for t in tabs] == [pyatspi.ROLE_PAGE_TAB] * 3, "the list holds three page tabs")
    check([t.name for t in tabs] == ["一般", "引用符", "上下罫線"], f"named by their captions ({[t.name for t in tabs]})")
    check([has(t, pyatspi.STATE_SELECTED) for t in tabs] == [True, False, False], "the first tab is selected")

    # A click on the second tab where the bus says it is selects it.
    box = tabs[1].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    check(box.width > 0 and box.height > 0, f"the second tab has a place on the screen ({box.x}, {box.y}, "
                                            f"{box.width} x {box.height})")
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2),
                    "click", "1"], check=False)
    selected = wait_for(5, lambda: [has(t, pyatspi.STATE_SELECTED) for t in strip] == [False, True, False])
    check(bool(selected), "after a click on it the second tab is the selected one")
    check(has(tabs[1], pyatspi.STATE_FOCUSED), "and holds the focus")
    check(named(dialog, "引用符の種類") is not None and has(named(dialog, "引用符の種類"), pyatspi.STATE_SHOWING),
          "its page's list, named by its label, is showing")

    say(f"{failures} check(s) failed" if failures else "all accessibility checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
