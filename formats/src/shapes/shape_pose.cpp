// Key-frame poses of a shape's matrices.
#include <tarvelo/formats/shapes/shape_model.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::formats {

namespace {

// The segment of a key list at time t: key i and the weight towards key i + 1 (when it exists).
template <class Key>
std::pair<size_t, float> find_segment(const std::vector<Key>& keys, float t) {
  // A NaN time fails the comparison as well, so the negation sends it to the first key instead of
  // into the loop. The list must hold at least one key, because front() is read here;
  // interpolate_keys checks for that before calling.
  if (keys.size() == 1 || !(t > static_cast<float>(keys.front().frame))) return {0, 0.0f};
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const float f0 = static_cast<float>(keys[i].frame), f1 = static_cast<float>(keys[i + 1].frame);
    // With keys at frames 0, 10 and 20 and t = 12, the first later key is 20, so the result is key
    // 1 with weight (12 - 10) / 10 = 0.2. The f1 > f0 test keeps keys that are out of order from
    // giving a weight with a zero or negative divisor.
    if (f1 > t) return {i, f1 > f0 ? (t - f0) / (f1 - f0) : 0.0f};
  }
  return {keys.size() - 1, 0.0f};  // at or past the last key
}

// Fills m[0] to m[8] and leaves the translation in m[9] to m[11] alone, so rotation and position
// can be keyed independently. The formula gives a pure rotation for a quaternion of unit length.
void write_rotation(const ShapeQuaternion& q, float* m) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m[0] = 1 - 2 * (y * y + z * z);
  m[1] = 2 * (x * y - w * z);
  m[2] = 2 * (x * z + w * y);
  m[3] = 2 * (x * y + w * z);
  m[4] = 1 - 2 * (x * x + z * z);
  m[5] = 2 * (y * z - w * x);
  m[6] = 2 * (x * z - w * y);
  m[7] = 2 * (y * z + w * x);
  m[8] = 1 - 2 * (x * x + y * y);
}

}  // namespace

ShapeQuaternion slerp(const ShapeQuaternion& a, const ShapeQuaternion& b_in, float t) {
  ShapeQuaternion b = b_in;
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  // A quaternion and its negation describe the same rotation, so flipping one of them when the dot
  // product is negative makes the blend take the shorter arc.
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa = 1.0f - t, wb = t;
  // Close to parallel, sin(theta) nears zero and the division loses precision, so the plain linear
  // weights stay and the normalisation below corrects the length. At d = 0 and t = 0.5 both
  // weights come out at about 0.707.
  if (d < 0.9995f) {
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  ShapeQuaternion r{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
  const float len = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  if (len > 0.0f) r = {r.x / len, r.y / len, r.z / len, r.w / len};
  return r;
}

// Overwrites just the parts that have keys. The matrix must arrive holding its static pose, since
// a node without rotation or position keys keeps those values.
void interpolate_keys(const ShapeAnimNode& node, float time, ShapeMatrix& matrix) {
  if (!node.rotation_keys.empty()) {
    const auto [i, weight] = find_segment(node.rotation_keys, time);
    const ShapeQuaternion q =
        i + 1 < node.rotation_keys.size()
            ? slerp(node.rotation_keys[i].rotation, node.rotation_keys[i + 1].rotation, weight)
            : node.rotation_keys[i].rotation;
    write_rotation(q, matrix.transform);
  }
  if (!node.position_keys.empty()) {
    const auto [i, weight] = find_segment(node.position_keys, time);
    const ShapePositionKey& a = node.position_keys[i];
    const ShapePositionKey& b = i + 1 < node.position_keys.size() ? node.position_keys[i + 1] : a;
    matrix.transform[9] = a.x + (b.x - a.x) * weight;
    matrix.transform[10] = a.y + (b.y - a.y) * weight;
    matrix.transform[11] = a.z + (b.z - a.z) * weight;
  }
}

// Starts from a copy of the static matrices, so an animation index out of range yields the unposed
// shape. Nodes for matrix 0, for negative indices and for indices past the end are skipped.
std::vector<ShapeMatrix> ShapeModel::pose_at(size_t animation, float time) const {
  std::vector<ShapeMatrix> pose = matrices;
  if (animation >= animations.size()) return pose;
  for (const ShapeAnimNode& node : animations[animation].nodes)
    if (node.matrix > 0 && static_cast<size_t>(node.matrix) < pose.size())
      interpolate_keys(node, time, pose[static_cast<size_t>(node.matrix)]);
  return pose;
}

// Poses one matrix without copying the whole list. It stops at the first node for that matrix,
// whereas pose_at applies each matching node in turn. Matrix 0 keeps its static value here too.
ShapeMatrix ShapeModel::node_matrix_at(size_t animation, size_t matrix, float time) const {
  ShapeMatrix result = matrix < matrices.size() ? matrices[matrix] : ShapeMatrix{};
  if (matrix == 0 || animation >= animations.size()) return result;
  for (const ShapeAnimNode& node : animations[animation].nodes) {
    if (node.matrix >= 0 && static_cast<size_t>(node.matrix) == matrix) {
      interpolate_keys(node, time, result);
      break;
    }
  }
  return result;
}

// The result is the highest key frame of the first node for this matrix, taken over both key
// lists; the keys need not be sorted. No matching node, or one without keys, gives 0.
float ShapeModel::animation_frame_count(size_t animation, int32_t matrix) const {
  if (animation >= animations.size()) return 0.0f;
  for (const ShapeAnimNode& node : animations[animation].nodes) {
    if (node.matrix != matrix) continue;
    uint32_t highest = 0;
    for (const auto& k : node.position_keys) highest = std::max(highest, k.frame);
    for (const auto& k : node.rotation_keys) highest = std::max(highest, k.frame);
    return static_cast<float>(highest);
  }
  return 0.0f;
}

}  // namespace tarvelo::formats
