/*
 * Gives a train role as a fixed word or as translated text; an unknown role reads "standing" in
 * the first but "?" in the second.
 */
#include "tarvelo/viewer/scenes/interfaces/train_role.h"

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

const char* train_role_word(std::uint8_t role) {
  if (role == kRoleDriven) return "driven";
  if (role == kRoleAi) return "ai";
  return "standing";
}

const char* train_role_text(std::uint8_t role) {
  switch (role) {
    case kRoleDriven:
      return tr("driven");
    case kRoleAi:
      return tr("traffic (AI)");
    case kRoleStanding:
      return tr("standing");
    default:
      return "?";
  }
}

}  // namespace tarvelo::viewer
