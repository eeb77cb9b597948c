#pragma once
// The probe's frame requests: whole updates, keys for the next one, the handles, the models, the
// camera and a car's interpolated position.

#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::tools::train_probe {

using Fields = std::vector<std::string_view>;

// A model that holds the asset's path and nothing for a GPU.
renderer::RenderModel model_without_gpu(const renderer::ModelRenderer&,
                                        const renderer::StreamedModelAsset& asset);

std::string update(viewer::TrainView& view, renderer::ModelLibrary& models, viewer::ViewerCamera& camera,
                   viewer::SceneInput& keys, const Fields& f);
std::string key(viewer::SceneInput& keys, const Fields& f);
std::string handles(const viewer::TrainView& view);
std::string model_count(const renderer::ModelLibrary& models);
std::string camera(const viewer::ViewerCamera& camera);
std::string position(const viewer::TrainView& view, const Fields& f);

}  // namespace tarvelo::tools::train_probe
