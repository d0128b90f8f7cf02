#!/usr/bin/python3
"""Reads and clicks the exported menu of a StatusNotifierItem, as a desktop's
tray host does, on the session bus that DBUS_SESSION_BUS_ADDRESS names.

    dbus_menu.py layout NAME PATH       one line per item:
        depth <TAB> type <TAB> label <TAB> enabled <TAB> toggle-type <TAB> toggle-state
    dbus_menu.py click NAME PATH LABEL  sends "clicked" to the item with that label
"""
import sys
import time

import dbus

MENU = "com.canonical.dbusmenu"


def menu_object(bus, name, path):
    item = bus.get_object(name, path)
    menu_path = item.Get("org.kde.StatusNotifierItem", "Menu",
                         dbus_interface=dbus.PROPERTIES_IFACE)
    return bus.get_object(name, menu_path)


def items(menu):
    """(depth, id, properties) of every visible item, in menu order."""
    menu.AboutToShow(dbus.Int32(0), dbus_interface=MENU)
    _, root = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                             dbus_interface=MENU)
    found = []

    def walk(node, depth):
        item_id, props, children = node
        for child in children:
            child_id, child_props, _ = child
            if child_props.get("visible", True):
                found.append((depth, int(child_id), child_props))
                walk(child, depth + 1)

    walk(root, 0)
    return found


def main():
    command, name, path = sys.argv[1:4]
    bus = dbus.SessionBus()
    menu = menu_object(bus, name, path)
    if command == "layout":
        for depth, _, props in items(menu):
            print("\t".join([
                str(depth),
                str(props.get("type", "standard")),
                str(props.get("label", "")),
                "1" if props.get("enabled", True) else "0",
                str(props.get("toggle-type", "")),
                str(int(props.get("toggle-state", -1))),
            ]))
        return 0
    if command == "click":
        label = sys.argv[4]
        for _, item_id, props in items(menu):
            if str(props.get("label", "")) == label:
                menu.Event(dbus.Int32(item_id), "clicked", dbus.Int32(0, variant_level=1),
                           dbus.UInt32(int(time.time())), dbus_interface=MENU)
                return 0
        print("no item labelled", label, file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
