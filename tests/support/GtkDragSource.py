#!/usr/bin/python3
# Another program's editor as a drag source, in its own process, made with GTK 3 (PyGObject):
#
#   GtkDragSource.py X Y WIDTH HEIGHT lines BYTES [SERVE_AFTER]
#
# Speaks as DragSource does: a window at X,Y of WIDTH x HEIGHT holding BYTES bytes of log lines,
# dragged (copy or move) by a press and a move over it, offering the text targets a GTK text
# widget offers. Prints "ready" once shown, then for each drag "dragging" once it has the pointer
# and "dropped <ignore|copy|move|link> kept <bytes of text left>" once it ends; "asked <target>"
# each time its text is asked for. With SERVE_AFTER, it hands its text over only that many
# seconds after each time it is asked, as a busy program does: it is blocked meanwhile.

import os
import sys
import time

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def log_lines(size):
    line = "2026-12-17 12:00:01 INFO service[1234]: request handled in 12 ms ok and the next one"[:83] + "\n"
    return (line * (size // len(line) + 1))[:size]


def say(words):
    print(words, flush=True)


class Source:
    def __init__(self, place, text, serve_after):
        self.text = text
        self.serve_after = serve_after
        self.failed = False
        self.deleted = False
        self.shown = False
        self.window = Gtk.Window(title="GTK drag source")
        self.window.set_default_size(place[2], place[3])
        self.window.move(place[0], place[1])
        self.area = Gtk.EventBox()
        self.area.set_size_request(place[2], place[3])
        self.area.drag_source_set(
            Gdk.ModifierType.BUTTON1_MASK, [], Gdk.DragAction.COPY | Gdk.DragAction.MOVE
        )
        self.area.drag_source_add_text_targets()
        self.area.connect("drag-begin", self.began)
        self.area.connect("drag-data-get", self.asked)
        self.area.connect("drag-data-delete", self.taken_away)
        self.area.connect("drag-failed", self.refused)
        self.area.connect("drag-end", self.ended)
        self.window.add(self.area)
        self.window.connect("map-event", self.mapped)
        self.window.connect("destroy", Gtk.main_quit)
        self.window.show_all()

    def mapped(self, widget, event):
        # Mapped: the server shows the window, and the pointer can press on it.
        if not self.shown:
            self.shown = True
            say("ready")
        return False

    def began(self, widget, context):
        self.failed = False
        self.deleted = False
        GLib.idle_add(lambda: say("dragging"))

    def asked(self, widget, context, data, info, time_):
        say("asked %s" % data.get_target().name())
        if self.serve_after > 0:
            time.sleep(self.serve_after)
        data.set_text(self.text, -1)

    def taken_away(self, widget, context):
        self.deleted = True
        self.text = ""

    def refused(self, widget, context, result):
        self.failed = True
        return False

    def ended(self, widget, context):
        if self.failed:
            action = "ignore"
        elif self.deleted:
            action = "move"
        else:
            selected = context.get_selected_action()
            action = {
                Gdk.DragAction.COPY: "copy",
                Gdk.DragAction.MOVE: "move",
                Gdk.DragAction.LINK: "link",
            }.get(selected, "ignore")
        say("dropped %s kept %d" % (action, len(self.text.encode("utf-8"))))


def main():
    if len(sys.argv) not in (7, 8) or sys.argv[5] != "lines":
        sys.stderr.write("usage: GtkDragSource.py X Y WIDTH HEIGHT lines BYTES [SERVE_AFTER]\n")
        return 2
    place = [int(value) for value in sys.argv[1:5]]
    text = log_lines(int(sys.argv[6]))
    Source(place, text, int(sys.argv[7]) if len(sys.argv) == 8 else 0)
    # Ends with its input.
    GLib.io_add_watch(
        0, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, lambda fd, condition: ended_input(fd)
    )
    Gtk.main()
    return 0


def ended_input(fd):
    if not os.read(fd, 64):
        Gtk.main_quit()
        return False
    return True


if __name__ == "__main__":
    sys.exit(main())
