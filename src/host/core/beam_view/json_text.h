// Text for a JSON document that sits inside an HTML page: quoted and escaped so that nothing in
// it can end the script element that holds it.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `"text"`, with quotes, backslashes, control characters and < > & escaped.
std::string JsonString(std::string_view text);
// Text for HTML element content or a quoted attribute.
std::string HtmlText(std::string_view text);

}  // namespace host
