/*
 * Fixes the 16-bit numbers that tell the protocol's packages apart and declares the lookups from a
 * number to text. A number alone does not always settle the meaning: two of them serve both as a
 * nested part of a train_add and as a package of their own, which is why the name lookup also asks
 * for the parent's tag. The constants are grouped by subject, not by value, so a new number has to
 * be compared with the whole list.
 */
#pragma once
// The tags of the protocol's packages and their names.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::net {

namespace tag {
// Used in both directions: a player's login and the server's reply carry it, so the receiving side
// decides which body follows.
inline constexpr std::uint16_t kLogin = 0x4600;
inline constexpr std::uint16_t kSnapshot = 0x4608;
inline constexpr std::uint16_t kMessage = 0x4611;
inline constexpr std::uint16_t kServerDown = 0x4612;
inline constexpr std::uint16_t kPause = 0x4616;
inline constexpr std::uint16_t kPlayerPos = 0x462D;
inline constexpr std::uint16_t kUser = 0x462E;
inline constexpr std::uint16_t kHostMark = 0x4630;
inline constexpr std::uint16_t kTime = 0x460D;
inline constexpr std::uint16_t kJunctions = 0x4609;
inline constexpr std::uint16_t kJunction = 0x460A;
inline constexpr std::uint16_t kSignals = 0x460B;
inline constexpr std::uint16_t kSignalHead = 0x460C;
inline constexpr std::uint16_t kPieceSupply = 0x4645;
inline constexpr std::uint16_t kSubstation = 0x4646;
inline constexpr std::uint16_t kSectionSource = 0x4647;
inline constexpr std::uint16_t kPhaseVoltages = 0x4648;
inline constexpr std::uint16_t kSubstationLoad = 0x4649;
inline constexpr std::uint16_t kTrainAdd = 0x4607;
// Equal to kUncouple. As case labels of one switch the two would not compile, so nested parts need
// handling of their own.
inline constexpr std::uint16_t kTrainCars = 0x460E;  // inside train_add
inline constexpr std::uint16_t kTrainCar = 0x460F;   // inside train_cars
inline constexpr std::uint16_t kTrainPos = 0x4603;
inline constexpr std::uint16_t kCarPos = 0x4604;
inline constexpr std::uint16_t kTrainPosForced = 0x462F;
inline constexpr std::uint16_t kTrainInfo = 0x4605;
inline constexpr std::uint16_t kTrainStands = 0x4606;
inline constexpr std::uint16_t kTrainRemove = 0x4602;
inline constexpr std::uint16_t kTrainAssign = 0x4601;
inline constexpr std::uint16_t kHelperAssign = 0x461E;
inline constexpr std::uint16_t kTrainId = 0x4610;
inline constexpr std::uint16_t kTrainBrakes = 0x4613;
inline constexpr std::uint16_t kRouteLeft = 0x4619;
inline constexpr std::uint16_t kTrainNames = 0x461A;
inline constexpr std::uint16_t kDerail = 0x4636;
inline constexpr std::uint16_t kDerailedCar = 0x4638;
inline constexpr std::uint16_t kCarCargo = 0x461C;
// The top-level use of 0x460E, with parent 0; the same number with parent kTrainAdd is a car list.
inline constexpr std::uint16_t kUncouple = 0x460E;
// The top-level use of 0x460F; under parent kTrainCars it is one car of the list.
inline constexpr std::uint16_t kCouple = 0x460F;
inline constexpr std::uint16_t kCarLight = 0x4617;
inline constexpr std::uint16_t kCarState = 0x463C;
inline constexpr std::uint16_t kSoundTrigger = 0x4639;
inline constexpr std::uint16_t kSoundValues = 0x463D;
inline constexpr std::uint16_t kSoundState = 0x463A;
// Written inside a kSoundState body, one for each stream.
inline constexpr std::uint16_t kSoundStream = 0x463B;
inline constexpr std::uint16_t kStateRequest = 0x4623;
// The four console packages here lie in the 0x45 range, as kConsoleLogin does, apart from the 0x46
// numbers of the rest.
inline constexpr std::uint16_t kConsoleCommand = 0x45F0;
inline constexpr std::uint16_t kConsoleReply = 0x45F1;
inline constexpr std::uint16_t kConsoleState = 0x45F2;
inline constexpr std::uint16_t kConsolePlace = 0x45F3;
inline constexpr std::uint16_t kJunctionRequest = 0x4642;
inline constexpr std::uint16_t kJointAction = 0x461B;
inline constexpr std::uint16_t kObjectState = 0x461D;
inline constexpr std::uint16_t kObjectSound = 0x463F;
inline constexpr std::uint16_t kCarAction = 0x4640;
inline constexpr std::uint16_t kTrainWake = 0x4641;
}  // namespace tag

// The name of a tag inside a package of tag `parent` (0 at the top level); empty when unknown.
std::string_view message_tag_name(std::uint16_t tag, std::uint16_t parent = 0);

// "0x" and four upper-case hex digits, then a space and the name when the tag has one.
std::string package_label(std::uint16_t tag);

}  // namespace tarvelo::net
