// Pictures, fonts and particle files for the drawing tests come from tests/engine/data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/base/log.h"
#include "engine/render/image.h"

namespace eng::testing {

inline const std::string kRenderData = VELMORA_SOURCE_DIR "/tests/engine/data";

// Points the asset search path at the fixtures and starts from an empty picture cache.
class RenderDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedPaths_ = assetSearchPaths();
        setAssetSearchPaths({kRenderData});
        ImageCache::get().clear();
        ImageCache::get().setBudget(256u * 1024u * 1024u);
        ImageCache::get().setScreenDensity(1.0f);
        resetWarnOnce();
    }
    void TearDown() override {
        ImageCache::get().clear();
        ImageCache::get().setBudget(256u * 1024u * 1024u);
        ImageCache::get().setScreenDensity(1.0f);
        setAssetSearchPaths(savedPaths_);
    }
    // Runs `f` and returns what it printed on standard error.
    template <class F>
    static std::string stderrOf(F&& f) {
        ::testing::internal::CaptureStderr();
        f();
        return ::testing::internal::GetCapturedStderr();
    }
    static int lines(const std::string& s) {
        int n = 0;
        for (char c : s) n += c == '\n';
        return n;
    }

private:
    std::vector<std::string> savedPaths_;
};

}  // namespace eng::testing
