#pragma once
// The probe's frame requests: whole updates, keys for the next one, the handles, the models, the
// camera and a car's interpolated position.

#include <string>
#include <string_view>
#include <vector>

#include "session/probe_request.h"
#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::tools::train_probe {

// A model that holds the asset's path and nothing for a GPU.
renderer::RenderModel model_without_gpu(const renderer::ModelRenderer&,
                                        const renderer::StreamedModelAsset& asset);

std::string update(ProbeContext& c, const Fields& f);
std::string key(ProbeContext& c, const Fields& f);
std::string handles(ProbeContext& c, const Fields& f);
std::string model_count(ProbeContext& c, const Fields& f);
std::string camera(ProbeContext& c, const Fields& f);
std::string position(ProbeContext& c, const Fields& f);

}  // namespace tarvelo::tools::train_probe
