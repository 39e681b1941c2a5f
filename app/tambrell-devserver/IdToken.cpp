#include "app/tambrell-devserver/IdToken.h"

#include "app/tambrell-devserver/Crypto.h"

#include <nlohmann/json.hpp>

namespace tambrell::devserver {

std::string IdToken::Make(std::string_view email, std::string_view key) {
    nlohmann::ordered_json j;
    j["email"] = std::string(email);
    j["signature"] = Crypto::HmacSha256Hex(key, email);
    return j.dump();
}

std::optional<std::string> IdToken::Verify(std::string_view token, std::string_view key) {
    auto j = nlohmann::json::parse(token, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        return std::nullopt;
    }
    auto email = j.find("email");
    auto signature = j.find("signature");
    if (email == j.end() || signature == j.end() || !email->is_string() || !signature->is_string()) {
        return std::nullopt;
    }
    const auto& address = email->get_ref<const std::string&>();
    if (address.empty() || !Crypto::SameText(signature->get_ref<const std::string&>(), Crypto::HmacSha256Hex(key, address))) {
        return std::nullopt;
    }
    return address;
}

} // namespace tambrell::devserver
