"""The world tile (.w) and world sound file (.ws) of tile (0, 0)."""
import math

from .simis import block, header, quote
from .track import quaternion


def placed(kind, uid, shape, pose, heading=None, extra=(), after=()):
    """A world object block; extra blocks come before the position, after ones behind it."""
    h = pose.heading if heading is None else heading
    kids = [block("UiD", uid, indent=2)] + list(extra)
    if shape:
        kids.append(block("FileName", shape, indent=2))
    kids += [block("StaticFlags", "00000000", indent=2),
             block("Position", pose.x, pose.y, pose.z, indent=2),
             block("QDirection", *quaternion(h), indent=2),
             block("VDbId", 4294967295, indent=2),
             block("StaticDetailLevel", 0, indent=2)] + list(after)
    return block(kind, children=kids, indent=1)


def beside(pose, side):
    """A pose moved sideways, side metres to the right of the track's heading."""
    out = pose.copy()
    out.x += math.cos(pose.heading) * side
    out.z -= math.sin(pose.heading) * side
    return out


def world_tile(track_objects, signals, speed_posts, crossing, scenery, forest):
    """track_objects may be None for a tile without track; crossing likewise."""
    objs = track_objects.world_blocks() if track_objects else []
    uid = track_objects.next_uid if track_objects else 1
    for item in signals:
        units = [block("SignalUnit", 0, children=[block("TrItemId", 0, item.id, indent=4)], indent=3)]
        objs.append(placed("Signal", uid, "DemoSignal.s", item.pose,
                           after=[block("SignalSubObj", "00000001", indent=2),
                                  block("SignalUnits", 1, children=units, indent=2)]))
        item.world_uid = uid
        uid += 1
    for item in speed_posts:
        objs.append(placed("Speedpost", uid, "DemoSpeedPost.s", item.pose,
                           extra=[block("Speed_Digit_Tex", "DemoDigits.ace", indent=2)],
                           after=[block("TrItemId", 0, item.id, indent=2)]))
        uid += 1
    if crossing:
        objs.append(placed("LevelCr", uid, "DemoCrossing.s", crossing.pose,
                           extra=[block("LevelCrParameters", 25, 50, indent=2),
                                  block("CrashProbability", 0.0, indent=2),
                                  block("LevelCrData", "00000000", 1, indent=2),
                                  block("LevelCrTiming", 60, 60, 5, indent=2)],
                           after=[block("TrItemId", 0, crossing.id, indent=2)]))
        uid += 1
    for shape, pose in scenery:
        objs.append(placed("Static", uid, shape, pose, extra=[block("CollideFlags", 0, indent=2)]))
        uid += 1
    fx, fz = forest
    objs.append(block("Forest", children=[
        block("UiD", uid, indent=2), block("TreeTexture", "DemoTree.ace", indent=2),
        block("ScaleRange", 0.8, 1.2, indent=2), block("Area", 160, 120, indent=2),
        block("Population", 60, indent=2), block("TreeSize", 6, 10, indent=2),
        block("StaticFlags", "00100000", indent=2), block("Position", fx, 0.0, fz, indent=2),
        block("QDirection", 0, 0, 0, 1, indent=2), block("VDbId", 4294967295, indent=2)], indent=1))
    return header("w0t") + block("Tr_Worldfile", children=objs)


def world_sounds(sources):
    kids = []
    for sms, pose in sources:
        kids.append(block("SoundSource", children=[
            block("Position", pose.x, pose.y, pose.z, indent=2),
            block("FileName", quote(sms), indent=2)], indent=1))
    return header("w0t") + block("Tr_Worldsoundfile", children=kids)
