#pragma once

// What a form resource stores of the window and its controls, for the end-to-end tests to
// expect: the window's title and place, then each control's name, class, text, place and
// tab order ("-" for none), one tab-separated line each, in the stored order:
//
//   form    CAPTION  LEFT TOP WIDTH HEIGHT
//   control NAME     CLASS    TEXT  LEFT TOP WIDTH HEIGHT  TAB-ORDER
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

inline void PrintStoredForm(std::string_view resource)
{
    const auto form = nlohmann::json::parse(resource);
    const auto place = [](const nlohmann::json& stored) {
        return std::to_string(stored.at("Left").get<int>()) + ' ' +
               std::to_string(stored.at("Top").get<int>()) + ' ' +
               std::to_string(stored.at("Width").get<int>()) + ' ' +
               std::to_string(stored.at("Height").get<int>());
    };
    const auto& window = form.at("properties");
    std::printf("form\t%s\t%s\n", window.at("Caption").get<std::string>().c_str(),
                place(window).c_str());
    for (const auto& component : form.at("components")) {
        const auto& stored = component.at("properties");
        if (!stored.contains("Left"))
            continue; // no control (a dialog)
        // The close kind's own caption where none is stored; a memo's lines as the probe
        // shows them.
        std::string text =
            stored.value("Caption", stored.value("Kind", "") == "bkClose" ? "&Close" : "");
        for (const auto& line : stored.value("Lines", nlohmann::json::array()))
            text += (text.empty() ? "" : "\\r\\n") + line.get<std::string>();
        const std::string order =
            stored.contains("TabOrder") ? std::to_string(stored.at("TabOrder").get<int>()) : "-";
        std::printf("control\t%s\t%s\t%s\t%s\t%s\n",
                    component.at("name").get<std::string>().c_str(),
                    component.at("class").get<std::string>().c_str(), text.c_str(),
                    place(stored).c_str(), order.c_str());
    }
}
