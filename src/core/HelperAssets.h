#pragma once
// Definitions of Helper's enumeration-keyed asset loaders.

#include "core/AddressableManager.h"
#include "core/Enum.h"
#include "core/Helper.h"
#include "core/Manager.h"

namespace tambrell {

template <class T, class U>
engine::Task<std::pair<std::vector<T>, std::vector<std::shared_ptr<U>>>> Helper::GetObjectTypesFromEnumAsync(
    std::function<std::string(T)> strFunction) {
    auto* addressable = Manager::GetInstance()->Addressable;
    std::vector<T> members;
    std::vector<engine::Task<std::shared_ptr<U>>> loads;
    for (T m : Enum::Values<T>()) {
        members.push_back(m);
        loads.push_back(addressable->template LoadAssetAsync<U>(strFunction(m)));
    }
    std::vector<std::shared_ptr<U>> assets;
    for (auto& t : loads) assets.push_back(co_await t);
    co_return std::make_pair(std::move(members), std::move(assets));
}

template <class T, class U>
engine::Task<std::map<T, std::shared_ptr<U>>> Helper::BuildDictionaryTypesFromEnumAsync(
    std::function<std::string(T)> strFunction) {
    auto pair = co_await GetObjectTypesFromEnumAsync<T, U>(std::move(strFunction));
    std::map<T, std::shared_ptr<U>> out;
    for (std::size_t i = 0; i < pair.first.size(); ++i) out[pair.first[i]] = pair.second[i];
    co_return out;
}

} // namespace tambrell
