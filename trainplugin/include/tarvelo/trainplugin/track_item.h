#pragma once
// A track database item as the DLL host describes it to the DLLs.

#include <tarvelo/dllhost/requests.h>

namespace tarvelo::formats {
struct TrackItem;
}  // namespace tarvelo::formats

namespace tarvelo::trainplugin {

// Speed posts carry their speed in m/s; `default_limit` is the route's, for posts that name it.
dllhost::TrackItem make_track_item(const formats::TrackItem& item, float default_limit);

}  // namespace tarvelo::trainplugin
