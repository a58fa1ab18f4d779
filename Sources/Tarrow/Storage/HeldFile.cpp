/*
 * Wraps a successfully opened read-only file; a failed open gives none.
 */
#include "Storage/HeldFile.h"

std::optional<HeldFile> HeldFile::open(const std::string& path) {
    std::optional<Files::ReadOnlyFile> file = Files::ReadOnlyFile::open(path);
    if (!file) return std::nullopt;
    return HeldFile(std::move(*file));
}
