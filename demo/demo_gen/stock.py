"""Rolling stock: one diesel engine and two kinds of wagon, their consists and their sound
definitions."""
from .sd import exterior_details, ladder, plane
from .simis import block, header, quote

ENGINE = "DemoLoco"
WAGONS = ["DemoBoxcar", "DemoFlat"]


def _wagon_block(name, kind, shape, size, mass_t, sound=None, extra=()):
    width, height, length = size
    kids = [block("Type", kind, indent=1), block("WagonShape", shape, indent=1),
            block("Size", "%gm" % width, "%gm" % height, "%gm" % length, indent=1),
            block("Mass", "%gt" % mass_t, indent=1), block("WheelRadius", "0.46m", indent=1),
            block("NumWheels", 4, indent=1),
            block("Coupling", children=[
                block("Type", "Automatic", indent=2),
                block("Spring", children=[block("Stiffness", "1e6N/m", "5e6N/m", indent=3),
                                          block("Damping", "1e6N/m/s", "1e6N/m/s", indent=3),
                                          block("Break", "1e7N", "1e7N", indent=3),
                                          block("r0", "0.1m", "0.3m", indent=3)], indent=2),
                block("Velocity", "0.1m/s", indent=2)], indent=1),
            block("DerailRailForce", "2.5m/s^2*%gt" % mass_t, indent=1),
            block("BrakeEquipmentType", quote("Triple_valve, Auxilary_reservoir, Handbrake"), indent=1),
            block("BrakeSystemType", quote("Air_single_pipe"), indent=1),
            block("MaxBrakeForce", "%gkN" % (mass_t * 0.7), indent=1),
            block("MaxHandbrakeForce", "%gkN" % (mass_t * 0.2), indent=1),
            block("TripleValveRatio", 2.5, indent=1),
            block("MaxReleaseRate", 1.86, indent=1), block("MaxApplicationRate", 2.9, indent=1),
            block("MaxAuxilaryChargingRate", 1.8, indent=1),
            block("BrakeCylinderPressureForMaxBrakeBrakeForce", 64, indent=1)] + list(extra)
    if sound:
        kids.append(block("Sound", quote(sound), indent=1))
    return block("Wagon", name, children=kids)


def engine_file():
    engine = block("Engine", ENGINE, children=[
        block("Wagon", ENGINE, indent=1), block("Type", "Diesel", indent=1),
        block("MaxPower", "900kW", indent=1), block("MaxForce", "180kN", indent=1),
        block("MaxContinuousForce", "140kN", indent=1), block("MaxVelocity", "80km/h", indent=1),
        block("AirBrakesMainResVolume", 0.8, indent=1),
        # Smoke from one stack on the roof, 3 m ahead of the middle, straight up.
        block("DieselSmokeEffectInitialSmokeRate", 0.5, indent=1),
        block("DieselSmokeEffectMaxSmokeRate", 200, indent=1),
        block("DieselSmokeEffectInitialMagnitude", 2, indent=1),
        block("DieselSmokeEffectMaxMagnitude", 6, indent=1),
        block("DieselSpecialEffects", children=[block("Exhaust1", 0, 4.2, 3, 0, 1, 0, 0.4, indent=2)], indent=1),
        block("Sound", quote(ENGINE + ".sms"), indent=1),
        block("CabView", ENGINE + ".cvf", indent=1),
        block("Name", quote("Demo diesel shunter"), indent=1),
        block("Description", quote("A small box-bodied diesel of the demo line."), indent=1)])
    # The 3D cab, turned neither way in the car.
    extended = block("EngExtended", children=[block("Cabin", "CABVIEW3D\\" + ENGINE + "Cab.s", 0, indent=1)])
    return (header("D0t") + _wagon_block(ENGINE, "Engine", ENGINE + ".s", (2.9, 4.0, 12.0), 60, ENGINE + ".sms") +
            engine + extended)


def wagon_file(name):
    if name == "DemoBoxcar":
        return header("D0t") + _wagon_block(name, "Freight", name + ".s", (2.9, 3.8, 10.0), 20, name + ".sms")
    return header("D0t") + _wagon_block(name, "Freight", name + ".s", (2.9, 1.4, 12.0), 14, name + ".sms")


def boxcar_exterior():
    """A ladder up a front corner of the boxcar onto its roof, 3.8 m up; the roof in two
    halves, the front one leading onto the car in front, the rear one onto the car behind or
    down to the ground. The halves overlap a little so that no point between them is off both,
    and reach 0.15 m past the body's ends over the gap to the next car."""
    # Its anchor halfway up is in reach from the ground beside it and from the roof above it.
    climb = ladder(("exterior", "roof"), (1.55, 2.4, 4.6), 3.5,
                   [(1.8, 0.2, 4.6, 0), (1.55, 3.9, 4.6, 0), (1.1, 3.8, 4.6, 0)])
    roof = [plane((-1.45, 3.8, -0.05), (1.45, 3.8, 5.15), "wagon_front"),
            plane((-1.45, 3.8, -5.15), (1.45, 3.8, 0.05), "exit", "wagon_back")]
    return exterior_details([climb], roof)


def consist(title, wagons):
    kids = [block("Name", quote(title), indent=2), block("Serial", 1, indent=2),
            block("MaxVelocity", 22.2222, 1.0, indent=2), block("NextWagonUID", len(wagons) + 1, indent=2),
            block("Durability", 1.0, indent=2),
            block("Engine", children=[block("UiD", 0, indent=3),
                                      block("EngineData", ENGINE, ENGINE, indent=3)], indent=2)]
    for uid, wagon in enumerate(wagons, start=1):
        kids.append(block("Wagon", children=[block("WagonData", wagon, wagon, indent=3),
                                             block("UiD", uid, indent=3)], indent=2))
    return header("D0t") + block("Train", children=[block("TrainCfg", quote(title), children=kids, indent=1)])


def engine_sounds(wav):
    stream = block("Stream", children=[
        block("Priority", 6, indent=4), block("Volume", 1.0, indent=4),
        block("Triggers", 1, children=[
            block("Initial_Trigger", children=[
                block("StartLoop", 1, children=[block("File", quote(wav), -1, indent=7),
                                                block("SelectionMethod", "SequentialSelection", indent=7)], indent=6)],
                  indent=5)], indent=4),
        block("FrequencyCurve", "SpeedControlled", children=[
            block("CurvePoints", 2, 0, 11025, 20, 16000, indent=5), block("Granularity", 100, indent=5)], indent=4)],
        indent=3)
    group = block("ScalabiltyGroup", 5, children=[
        block("Activation", children=[block("ExternalCam", indent=3), block("CabCam", indent=3),
                                      block("Distance", 500, indent=3)], indent=2),
        block("Deactivation", children=[block("PassengerCam", indent=3), block("Distance", 500, indent=3)], indent=2),
        block("Volume", 1.0, indent=2),
        block("Streams", 1, children=[stream], indent=2)], indent=1)
    return header("x1t") + block("Tr_SMS", children=[group])


def bell_sounds(wav):
    stream = block("Stream", children=[
        block("Priority", 5, indent=4),
        block("Triggers", 1, children=[
            block("Initial_Trigger", children=[
                block("StartLoop", 1, children=[block("File", quote(wav), -1, indent=7),
                                                block("SelectionMethod", "SequentialSelection", indent=7)], indent=6)],
                  indent=5)], indent=4)], indent=3)
    group = block("ScalabiltyGroup", 5, children=[
        block("Activation", children=[block("ExternalCam", indent=3), block("Distance", 200, indent=3)], indent=2),
        block("Deactivation", children=[block("Distance", 200, indent=3)], indent=2),
        block("Streams", 1, children=[stream], indent=2)], indent=1)
    return header("x1t") + block("Tr_SMS", children=[group])


def boxcar_sounds(wav):
    """A clank now and then, at random: two boxcars with this one file clank at different times."""
    clank = block("Random_Trigger", children=[
        block("Delay_Min_Max", 0.4, 1.6, indent=6), block("Volume_Min_Max", 0.5, 1.0, indent=6),
        block("PlayOneShot", 1, children=[block("File", quote(wav), -1, indent=7),
                                          block("SelectionMethod", "SequentialSelection", indent=7)], indent=6)],
        indent=5)
    stream = block("Stream", children=[block("Priority", 4, indent=4),
                                       block("Triggers", 1, children=[clank], indent=4)], indent=3)
    group = block("ScalabiltyGroup", 5, children=[
        block("Activation", children=[block("ExternalCam", indent=3), block("CabCam", indent=3),
                                      block("Distance", 300, indent=3)], indent=2),
        block("Deactivation", children=[block("Distance", 300, indent=3)], indent=2),
        block("Streams", 1, children=[stream], indent=2)], indent=1)
    return header("x1t") + block("Tr_SMS", children=[group])


def broken_sounds():
    """A sound definition that does not read: UTF-16 by its byte-order mark, with an odd byte count."""
    return b"\xff\xfe" + "Tr_SMS ( )".encode("utf-16-le") + b"\x00"
