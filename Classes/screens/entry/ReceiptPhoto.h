#pragma once
// Receipt photos as JPEG files (libjpeg-turbo): an image picked by the user is re-encoded at the
// quality the image-resolution setting asks for, and a stored file is read back with its size.
// Only JPEG images are understood. Thread-safe: the expense form runs both on its serial queue.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ui/Geometry.h"

class ReceiptPhoto {
public:
    // The JPEG quality of a resolution setting: 0 gives 0.0, 1 gives 0.5, anything else 1.0.
    static double qualityForResolution(int imageResolution);
    // The image (JPEG bytes) re-encoded at `quality` (0.0 to 1.0); nullopt when it is no JPEG.
    static std::optional<std::vector<std::uint8_t>> jpegData(const ui::Image& image, double quality);
    // The JPEG in `path` as an image with its pixel size; nullopt when it is missing or no JPEG.
    static std::optional<ui::Image> imageWithContentsOfFile(const std::string& path);
    // The pixel size of JPEG bytes; nullopt when they are no JPEG.
    static std::optional<ui::Size> jpegSize(const std::vector<std::uint8_t>& bytes);
    // Writes the bytes to `path` in place (not through a temporary file).
    static bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
    // The photo file of an expense: the Receipts folder and "%d.jpg" of the key.
    static std::string pathForKey(int key);
};
