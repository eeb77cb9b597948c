"""The demo's stopping service: the player's train at the halt, a standing train in the siding,
a traffic train round the loop with a block point on its way, and a cancelled one."""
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


def service(ident, name, kind, path, trains, starts="10:00", flags=(), block_points=()):
    kids = [block("ID", ident, indent=2), block("Name", quote(name), indent=2), block("Type", kind, indent=2),
            block("Path", path, indent=2),
            block("ServiceStartup", children=[block("ServiceStarts", starts, indent=3)], indent=2)]
    if flags:
        kids.append(block("ServiceFlags", *flags, indent=2))
    kids.append(block("ServiceTrains", children=trains, indent=2))
    if block_points:
        kids.append(block("ServiceBlockPoints", children=block_points, indent=2))
    return block("Service", children=kids, indent=1)


def stopping_service(v, route_id):
    """v: the layout's vector nodes; each place is a distance into one of them."""
    head = block("Tr_Activity_Header", children=[
        block("RouteID", route_id, indent=1), block("Name", quote("Demo stopping service"), indent=1),
        block("Description", quote("Call at the halt, mind the loop train and the siding."), indent=1),
        block("ActivityStarts", "10:00:00", indent=1), block("Duration", "00:30", indent=1),
        block("Season", 1, indent=1), block("Weather", 0, indent=1)])
    player = service(1, "Demo stopping service", "Player", "Demo_Main",
                     [train(1, "Demo_Goods", v[4].at(300.0), v[4].at(310.0))])
    loop_train = train(1, "Demo_Light", extra=[
        block("TrainStartTime", "10:00:05", indent=4), block("TrainRemoveTime", "10:00:40", indent=4),
        block("TrainMaxSpeed", 15, indent=4), block("TrainAcceleration", 0.5, 0.4, indent=4),
        block("TrainStartOffset", 100, indent=4), block("TrainServiceType", "Freight", indent=4)])
    release = block("BlockPoint", children=[
        block("ID", 1, indent=4), block("Enabled", 1, indent=4), point("Location", v[5].at(100.0), 4),
        block("ReleaseOnTime", "10:00:20", indent=4)], indent=3)
    loop = service(2, "Demo loop traffic", "Traffic", "Demo_Loop", [loop_train], starts="10:00:05",
                   flags=["FORCE_REMOVAL"], block_points=[release])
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
            block("Services", children=[player, loop, sidings, cancelled]) + bells)
