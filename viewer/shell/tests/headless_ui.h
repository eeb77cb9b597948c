#pragma once
// Dear ImGui without a window or renderer, for the panels' tests.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace tarvelo::viewer::testing {

// One ImGui context with a built font atlas and a fixed display; each frame logs its texts.
struct HeadlessUi {
  ImGuiContext* context = ImGui::CreateContext();
  HeadlessUi() {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(1200, 800);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  }
  ~HeadlessUi() { ImGui::DestroyContext(context); }
  // Draws `body` in a window at the top left and returns the texts it logged.
  template <class Body>
  std::string frame(Body body) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(1200, 800));
    ImGui::Begin("panel", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
    ImGui::LogToBuffer();
    body();
    const std::string text = GImGui->LogBuffer.c_str();
    ImGui::LogFinish();
    ImGui::End();
    ImGui::Render();
    return text;
  }
};

}  // namespace tarvelo::viewer::testing
