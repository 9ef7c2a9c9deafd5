#pragma once

#include <string>

namespace standin {

// A small portrait PNG tinted after `seed` (a phone's cloud id), so each phone's screenshot looks like its
// own.
std::string phoneScreenPng(const std::string& seed, int width = 72, int height = 128);

std::string base64(const std::string& bytes);

}  // namespace standin
