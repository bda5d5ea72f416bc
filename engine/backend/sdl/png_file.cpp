/*
 * Encodes a surface to PNG in memory through a custom SDL_RWops, then writes the bytes to disk
 * with stdio. Splitting the two means an encoding failure never touches the target path, and each
 * disk step can report its own errno. Failures go through one helper that fills the optional
 * message and returns false.
 */
#include "engine/backend/sdl/png_file.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace eng {
namespace {

// An SDL_RWops that appends whatever is written to a byte vector.
SDL_RWops* memoryWriter(std::vector<unsigned char>& bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    // Only the address is kept, so the vector must outlive the writer.
    rw->hidden.unknown.data1 = &bytes;
    rw->size = [](SDL_RWops* ctx) -> Sint64 {
        return static_cast<Sint64>(
            static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->seek = [](SDL_RWops* ctx, Sint64, int whence) -> Sint64 {
        // Only "where am I" is asked for; the encoder writes straight through.
        if (whence != RW_SEEK_CUR) return SDL_SetError("the PNG writer cannot seek");
        // Writes only append, so the current position is the number of bytes so far.
        return static_cast<Sint64>(
            static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1)->size());
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx->hidden.unknown.data1);
        const auto* p = static_cast<const unsigned char*>(data);
        out->insert(out->end(), p, p + size * count);
        // SDL expects the number of objects written, not the number of bytes.
        return count;
    };
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

}  // namespace

bool savePngFile(SDL_Surface* surface, const std::string& path, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "cannot save " + path + ": " + why;
        return false;
    };
    if (!surface) return fail("no picture to save");
    std::vector<unsigned char> bytes;
    SDL_RWops* rw = memoryWriter(bytes);
    if (!rw) return fail(SDL_GetError());
    // The final 1 hands rw over to SDL_image, which closes it, so it is not freed here.
    if (IMG_SavePNG_RW(surface, rw, 1) != 0 || bytes.empty()) return fail(SDL_GetError());

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(std::strerror(errno));
    // fwrite may only fill a buffer; the flush pushes the bytes out so that a full disk shows up
    // here.
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    // Saved at once, because fclose and the cleanup below can overwrite errno.
    const int writeErrno = errno;
    const bool closed = std::fclose(file) == 0;
    const int closeErrno = errno;
    if (written && closed) return true;
    // Leave no truncated picture behind (but never remove a device such as /dev/full).
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
    return fail(std::strerror(written ? closeErrno : writeErrno));
}

}  // namespace eng
