// Label: one line (or several, split at '\n') of TrueType text. Anchor (0.5, 0.5); content size
// is the rendered text's size. A font that cannot be loaded gives an empty label and one warning.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/node.h"

namespace eng {

class Image;

enum class TextAlignment { Left, Center, Right };

class Label : public Node {
public:
    static std::unique_ptr<Label> createWithTTF(const std::string& text,
                                                const std::string& fontFile, float fontSize,
                                                TextAlignment align = TextAlignment::Center);
    Label(std::string text, std::string fontFile, float fontSize, TextAlignment align);
    ~Label() override;
    std::string_view typeName() const override { return "Label"; }

    void setString(const std::string& text);
    const std::string& string() const { return text_; }
    void setFontSize(float size);
    float fontSize() const { return fontSize_; }
    const std::string& fontFile() const { return fontFile_; }
    void setTextColor(Color3B color);
    Color3B textColor() const { return color_; }
    TextAlignment alignment() const { return align_; }

    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

private:
    void relayout();

    std::string text_;
    std::string fontFile_;
    float fontSize_;
    TextAlignment align_;
    Color3B color_;
    std::shared_ptr<Image> rendered_;  // rebuilt lazily when text, size or colour change
    bool dirty_ = true;
    float renderedDensity_ = 0;  // frame pixels per point the text was rendered for
};

}  // namespace eng
