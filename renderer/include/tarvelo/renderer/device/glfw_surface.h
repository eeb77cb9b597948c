#pragma once
// A WebGPU surface on a GLFW window (made with GLFW_NO_API).

#include <webgpu/webgpu.h>

#include <string>

struct GLFWwindow;

namespace tarvelo::renderer {

// Null with the reason in error when the window has no native handle wgpu-native can use.
WGPUSurface create_glfw_surface(WGPUInstance instance, GLFWwindow* window, std::string& error);

}  // namespace tarvelo::renderer
