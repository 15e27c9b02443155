// SPDX-License-Identifier: MIT
// SHA-256 (FIPS 180-4), for the page's Content-Security-Policy, which allows its one script by
// the base64 of the script's digest.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vyr::render {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes);
// Base64 with padding, as a policy's 'sha256-…' source writes it.
std::string Base64(std::span<const std::uint8_t> bytes);

}  // namespace vyr::render
