// The status line's report of the driven cab's screen labels: each text as the last frame showed
// it, and how many of its characters had a glyph.
#include "core/train_model.h"
#include "tarvelo/viewer/train/cabs/cab_screens.h"
#include "tarvelo/viewer/train/text/utf8_text.h"

namespace tarvelo::viewer {

std::string TrainModel::cab_screen_status() const {
  if (!cabs.driven() || !cabs.driven()->screens) return {};
  std::string texts;
  std::size_t shown = 0, in_part = 0;
  for (const CabView::Screens::ScreenText& text : cabs.driven()->screens->texts) {
    texts += " " + std::to_string(text.display) + "/" + std::to_string(text.element);
    if (!text.visible) texts += "(hidden)";
    texts += "'" + to_utf8_text(text.text) + "'";
    if (text.glyphs < text.characters) {
      texts += "[" + std::to_string(text.glyphs) + "/" + std::to_string(text.characters) + "]";
      ++in_part;
    }
    shown += text.visible;
  }
  return "; screen labels with a text " + std::to_string(cabs.driven()->screens->texts.size()) + ", shown " +
         std::to_string(shown) + ", shown in part " + std::to_string(in_part) + ":" + texts;
}

}  // namespace tarvelo::viewer
