#pragma once
// Reads a mail message back for the tests: unfolded headers (names in lower case), encoded words
// and extended parameters decoded, bodies decoded from quoted-printable or Base64, and the parts
// of multipart entities in order.
#include <map>
#include <string>
#include <vector>

namespace testenv {

struct MimeEntity {
    std::map<std::string, std::string> headers;  // raw values, unfolded
    std::string body;                            // decoded
    std::vector<MimeEntity> parts;

    std::string header(const std::string& name) const;  // "" when missing
    std::string decodedHeader(const std::string& name) const;
    std::string mediaType() const;  // "text/plain", lower case
    // A parameter of Content-Type or Content-Disposition, "name*" forms decoded.
    std::string parameter(const std::string& headerName, const std::string& parameterName) const;
};

MimeEntity readMime(const std::string& text);

}  // namespace testenv
