/*
 * Makes a WebGPU surface from the X11 display and window behind a GLFW window. Each failure
 * returns null with a text in error, and success leaves error empty.
 */
#include "tarvelo/renderer/device/glfw_surface.h"

// X11 comes in only here: its headers define macros (None, Bool, Status) that clash elsewhere.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
#include <GLFW/glfw3native.h>

namespace tarvelo::renderer {

WGPUSurface create_glfw_surface(WGPUInstance instance, GLFWwindow* window, std::string& error) {
  error.clear();
  if (!instance || !window) {
    error = "no instance or window for the surface";
    return nullptr;
  }
  Display* display = glfwGetX11Display();
  const ::Window x11_window = glfwGetX11Window(window);
  // Both are empty when GLFW runs on another platform, such as Wayland.
  if (!display || !x11_window) {
    error = "the window has no X11 handle";
    return nullptr;
  }
  WGPUSurfaceSourceXlibWindow source = WGPU_SURFACE_SOURCE_XLIB_WINDOW_INIT;
  source.display = display;
  source.window = static_cast<uint64_t>(x11_window);
  WGPUSurfaceDescriptor desc = WGPU_SURFACE_DESCRIPTOR_INIT;
  // The descriptor only points to source, which therefore has to stay alive until the create call
  // returns.
  desc.nextInChain = &source.chain;
  WGPUSurface surface = wgpuInstanceCreateSurface(instance, &desc);
  if (!surface) error = "wgpu-native cannot make a surface on the X11 window";
  return surface;
}

}  // namespace tarvelo::renderer
