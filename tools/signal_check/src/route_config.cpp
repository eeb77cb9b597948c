/*
 * Joins the route name to "ROUTES/" and loads that folder's configuration; callers need only check
 * config.error for either failure.
 */
#include "route_config.h"

namespace tarvelo::tools {

RouteConfig load_route_config(const core::Vfs& vfs, const std::string& route) {
  RouteConfig r;
  r.folder = core::VirtualPath::parse("ROUTES/" + route);
  if (r.folder)
    r.config = formats::load_signal_config(vfs, *r.folder);
  else
    r.config.error = "bad route path";
  return r;
}

}  // namespace tarvelo::tools
