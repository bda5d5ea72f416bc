// The theme pictures the page fetches on demand: the page knows which pack holds which file
// (site/packs.js, made with the site) and unpacks an arrived pack into the asset directory.
#pragma once

#include <string_view>

#include "engine/assets/asset_paths.h"

namespace web {

class WebPacks : public eng::DeferredAssets {
public:
    bool ready(std::string_view name) override;
    void request(std::string_view name) override;
    float progress(std::string_view name) override;
};

}  // namespace web
