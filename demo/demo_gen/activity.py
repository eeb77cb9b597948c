"""The demo's stopping service: the player's train well short of the halt, a standing train in
the siding, a traffic train round the loop with a block point on its way, and a cancelled one; a
welcome message and a hint, and once the train stands at the halt a report menu and events that
finish the activity from it."""
from .simis import block, header, quote


def point(name, pose, indent):
    return block(name, 0, 0, pose.x, pose.y, pose.z, indent=indent)


def train(ident, consist, start=None, heading=None, extra=(), indent=3):
    kids = [block("ID", ident, indent=indent + 1), block("Consist", quote(consist), indent=indent + 1)]
    if start is not None:
        places = [point("PointStart", start, indent + 2)]
        if heading is not None:
            places.append(point("PointHeading", heading, indent + 2))
        kids.append(block("TrainPlacement", children=places, indent=indent + 1))
    kids += [b for b in extra]
    return block("Train", children=kids, indent=indent)


def event(ident, actions, outcomes, indent=2):
    """One event: its trigger blocks under Action, its outcome blocks under Outcome."""
    kids = [block("ID", ident, indent=indent + 1), block("ActivationLevel", 1, indent=indent + 1),
            block("Action", children=actions, indent=indent + 1),
            block("Outcome", children=outcomes, indent=indent + 1)]
    return block("Event", children=kids, indent=indent)


def message(kind, title, text, indent, extra=()):
    return block(kind, children=[block("Title", quote(title), indent=indent + 1),
                                 block("Text", quote(text), indent=indent + 1)] + list(extra), indent=indent)


def global_events():
    """The welcome message and the hint after it, a post at five seconds, the two reports and an
    event whose trigger is not known."""
    welcome = message("ShowMessage", "Demo stopping service", "Welcome. Stop at Demo Halt, then report.", 4, [
        block("MsgID", 1, indent=5), block("Buttons", "MB_OKCANCEL", indent=5), block("ShowModal", 1, indent=5)])
    closed = block("OnCloseMessageBox", children=[block("MsgID", 1, indent=5), block("ButtonID", "ID_OK", indent=5)],
                   indent=4)
    chosen = [block("OnMenuSelect", children=[block("MenuID", 1, indent=5), block("MenuItemID", item, indent=5)],
                    indent=4) for item in (2, 3)]
    return block("GlobalEvents", children=[
        event(1, [block("ActivityStarts", indent=4)], [welcome, block("DemoOutcome", indent=4)]),
        event(2, [closed], [block("ShowHint", children=[block("Text", quote("Drive to Demo Halt"), indent=5)],
                                  indent=4)]),
        event(3, [block("ActivateByTimer", 5, indent=4)],
              [message("PostMessage", "Dispatcher", "The loop train is on its way.", 4)]),
        event(4, [chosen[0]], [block("SuccessfullyCompleteActivity", indent=4)]),
        event(5, [chosen[1]], [block("ActivityFailed", indent=4)]),
        event(6, [block("DemoTrigger", indent=4)], [message("PostMessage", "Never", "This never shows.", 4)]),
    ])


def menus():
    items = [("Arrived at Demo Halt", 2, 1), ("Cannot go on", 3, 1), ("Hidden", 4, 0)]
    return block("ActivityMenus", children=[block("ActivityMenu", children=[
        block("MenuID", 1, indent=2), block("Name", quote("Report to the dispatcher"), indent=2),
        block("MenuItems", children=[block("MenuItem", children=[
            block("ItemLabel", quote(label), indent=4), block("MenuItemID", ident, indent=4),
            block("Visible", visible, indent=4)], indent=3) for label, ident, visible in items], indent=2)],
        indent=1)])


def service(ident, name, kind, path, trains, starts="10:00", flags=(), block_points=(), events=()):
    kids = [block("ID", ident, indent=2), block("Name", quote(name), indent=2), block("Type", kind, indent=2),
            block("Path", path, indent=2),
            block("ServiceStartup", children=[block("ServiceStarts", starts, indent=3)], indent=2)]
    if flags:
        kids.append(block("ServiceFlags", *flags, indent=2))
    kids.append(block("ServiceTrains", children=trains, indent=2))
    if block_points:
        kids.append(block("ServiceBlockPoints", children=block_points, indent=2))
    if events:
        kids.append(block("ServiceEvents", children=events, indent=2))
    return block("Service", children=kids, indent=1)


def stopping_service(v, route_id, platform, start=None):
    """v: the layout's vector nodes; each place is a distance into one of them; platform: the
    halt's middle; start: the player's train's front and a point ahead of it, by default on the
    grade, far enough short of the halt that the train is driven there, and ahead of the loop
    train's start."""
    start = start or (v[2].at(340.0), v[2].at(350.0))
    head = block("Tr_Activity_Header", children=[
        block("RouteID", route_id, indent=1), block("Name", quote("Demo stopping service"), indent=1),
        block("Description", quote("Call at the halt, mind the loop train and the siding."), indent=1),
        block("ActivityStarts", "10:00:00", indent=1), block("Duration", "00:30", indent=1),
        block("Season", 1, indent=1), block("Weather", 0, indent=1),
        # The player starts in the cab of the service's train.
        block("PlayerStartsInTrain", 1, 1, 0, "CABIN", indent=1)])
    halt = block("ReachLocation", children=[
        point("Location", platform, 5), block("TrainID", 1, 1, indent=5), block("Radius", 150, indent=5),
        block("Reach", "wagon_all", indent=5), block("SpeedNotAbove", 0.5, indent=5)], indent=4)
    player = service(1, "Demo stopping service", "Player", "Demo_Main",
                     [train(1, "Demo_Goods", *start)],
                     # Only a train standing at the halt can report its arrival.
                     events=[event(1, [halt], [message("PostMessage", "Demo Halt", "The train stands at the halt.", 4),
                                               block("ShowHint", children=[block("Text", quote("Report with F8"), indent=5)],
                                                     indent=4),
                                               block("SetMainMenu", 1, indent=4)], indent=3)])
    loop_train = train(1, "Demo_Light", extra=[
        block("TrainStartTime", "10:00:05", indent=4), block("TrainRemoveTime", "10:00:40", indent=4),
        block("TrainMaxSpeed", 15, indent=4), block("TrainAcceleration", 0.5, 0.4, indent=4),
        block("TrainStartOffset", 100, indent=4), block("TrainServiceType", "Freight", indent=4)])
    release = block("BlockPoint", children=[
        block("ID", 1, indent=4), block("Enabled", 1, indent=4), point("Location", v[5].at(100.0), 4),
        block("ReleaseOnTime", "10:00:20", indent=4)], indent=3)
    loop = service(2, "Demo loop traffic", "Traffic", "Demo_Loop", [loop_train], starts="10:00:05",
                   flags=["FORCE_REMOVAL"], block_points=[release],
                   events=[event(1, [block("OnStart", indent=4)],
                                 [message("PostMessage", "Dispatcher", "The loop train has left.", 4)], indent=3)])
    off_track = v[11].at(120.0).copy()
    off_track.x += 100.0
    off_heading = v[11].at(130.0).copy()
    off_heading.x += 100.0
    groups = block("WagonParameters", children=[block("WagonGroup", children=[
        block("Range", 0, -1, indent=6), block("HandBrakePercent", 100, indent=6), block("PlaceDrag", 1, indent=6),
        block("DemoNote", 1, indent=6)], indent=5)], indent=4)
    sidings = service(3, "Demo sidings", "Static", "", [
        train(1, "Demo_Light", v[11].at(120.0), v[11].at(130.0), extra=[groups]),
        train(2, "Demo_Missing", v[11].at(60.0), v[11].at(70.0)),
        train(3, "Demo_Light", off_track, off_heading)])
    cancelled = service(4, "Demo cancelled train", "Traffic", "Demo_Main", [train(1, "Demo_Light")], starts="None")
    bells = block("StaticObjects", children=[
        block("Object", children=[block("Type", "Sound", indent=2), block("Shape", "DemoBell.sms", 0, indent=2),
                                  block("SoundWagonID", quote(ref), indent=2)], indent=1)
        for ref in ("1-1-2", "1-1-9")])
    return (header("a0t") + block("Serial", 1) + head +
            block("Services", children=[player, loop, sidings, cancelled]) + bells + global_events() + menus())
