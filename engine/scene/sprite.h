// Sprite: a picture from an asset file. Anchor (0.5, 0.5); content size is the picture's size.
// A missing or undecodable file gives an empty sprite (zero size, draws nothing) and one warning.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/node.h"

namespace eng {

class Image;

class Sprite : public Node {
public:
    static std::unique_ptr<Sprite> create(const std::string& file);
    static std::unique_ptr<Sprite> create();
    Sprite();
    ~Sprite() override;
    std::string_view typeName() const override { return "Sprite"; }

    // Replaces the picture; the content size follows the new picture.
    void setTexture(const std::string& file);
    // The asset file name of the current picture ("" for none).
    const std::string& file() const { return file_; }
    bool hasPicture() const { return image_ != nullptr; }

    void setColor(Color3B tint) { tint_ = tint; }
    Color3B color() const { return tint_; }
    void setAdditiveBlend(bool additive) { additive_ = additive; }
    // The sprite is shown at about `scale` (0..1]: its picture may be decoded at that reduced
    // resolution. The content size stays the full picture's; the drawn result looks the same.
    void setPictureScaleHint(float scale);
    float pictureScaleHint() const { return scaleHint_; }
    // The current picture (nullptr for none).
    const std::shared_ptr<Image>& image() const { return image_; }

    void draw(Renderer& renderer, const Affine& world, std::uint8_t opacity) override;

protected:
    std::shared_ptr<Image> image_;

private:
    std::string file_;
    Color3B tint_;
    bool additive_ = false;
    float scaleHint_ = 1.0f;
};

}  // namespace eng
