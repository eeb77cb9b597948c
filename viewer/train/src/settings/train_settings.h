#pragma once
// The player's choices for the trains: the trains window's, the 3D cab section's and the station
// list's. Those the settings file keeps are read from it once per view, the first time any is
// asked for, and saved there when the player changes them; the view does not watch the file, so
// an edit of it by hand counts from the next view on. Beside them, the RTS config text, whose
// settings the engineer and the keys read.

#include <cstdint>
#include <string>
#include <utility>

namespace tarvelo::viewer {

class TrainSettings {
 public:
  // Kept in the view alone.
  std::int32_t coupler_substeps() const { return coupler_substeps_; }
  bool realistic_air() const { return realistic_air_; }
  float body_sway_scale() const { return body_sway_scale_; }  // 1 as RTS
  bool walk_collides_objects() const { return walk_collides_objects_; }
  bool see_through_open_passage() const { return see_through_open_passage_; }
  bool see_through_shut_passage() const { return see_through_shut_passage_; }
  void set_coupler_substeps(std::int32_t substeps) { coupler_substeps_ = substeps; }
  void set_realistic_air(bool on) { realistic_air_ = on; }
  void set_body_sway_scale(float scale) { body_sway_scale_ = scale; }
  void set_walk_collides_objects(bool on) { walk_collides_objects_ = on; }
  void set_see_through_open_passage(bool on) { see_through_open_passage_ = on; }
  void set_see_through_shut_passage(bool on) { see_through_shut_passage_ = on; }

  // Kept in the settings file.
  // 0 RTS air, 1 the DLL's valve, 2 the own valve.
  std::int32_t dll_air() const;
  // 0 as RTS, 1 by the weather, 2 dry, 3 wet, 4 snow, 5 ice, 6 leaves.
  std::int32_t rail_setting() const;
  bool limit_brake_force() const;
  bool distributor_stability() const;
  // Sidings named with a leading '%' are listed too.
  bool service_marks() const;
  void set_dll_air(std::int32_t air);
  void set_rail_setting(std::int32_t setting);
  void set_limit_brake_force(bool on);
  void set_distributor_stability(bool on);
  void set_service_marks(bool on);

  // The seams by which tests and the probe choose without saving; the view never calls them.
  void set_rail_setting_for_tests(std::int32_t setting) {
    read_saved();
    rail_setting_ = setting;
  }
  void set_service_marks_for_tests(bool on) {
    read_saved();
    service_marks_ = on;
  }

  // The RTS config.ini text the route scene read; empty when none was.
  const std::string& rts_config() const { return rts_config_; }
  void set_rts_config(std::string text) { rts_config_ = std::move(text); }

 private:
  void read_saved() const;

  std::int32_t coupler_substeps_ = 1;
  std::string rts_config_;
  bool realistic_air_ = false;
  float body_sway_scale_ = 1.0f;
  bool walk_collides_objects_ = true;
  bool see_through_open_passage_ = true;
  bool see_through_shut_passage_ = false;
  // Read on the first question.
  mutable bool read_ = false;
  mutable std::int32_t dll_air_ = 0;
  mutable std::int32_t rail_setting_ = 1;
  mutable bool limit_brake_force_ = false;
  mutable bool distributor_stability_ = false;
  mutable bool service_marks_ = false;
};

}  // namespace tarvelo::viewer
