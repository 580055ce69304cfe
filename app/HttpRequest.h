#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

typedef void CURL;

// One HTTP transfer of the online service clients, on its own easy handle:
// no signals, failure on an HTTP status of 400 or more, 5 s for the whole
// transfer, peer and host verified for HTTPS.
class HttpRequest {
public:
    // A reply longer than this fails the transfer (the write error, 23).
    static constexpr size_t MAX_REPLY_BYTES = 1024 * 1024;
    static constexpr long TIMEOUT_SECONDS = 5;

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Appends "?name=value" to an empty query, "&name=value" otherwise; the
    // value percent-encoded.
    void appendParameter(std::string& query, const std::string& name, const std::string& value);
    std::string escape(const std::string& text);

    // GET of base + path, or POST of the body when one is given. The reply is
    // emptied first and holds the body of a successful transfer. An empty
    // base fails at once, without a transfer or a name lookup. A failure is
    // logged.
    bool perform(const std::string& base, const std::string& path, std::string& reply,
                 const std::string* postBody = nullptr);

private:
    CURL* mHandle;
};

// The address with the values of the named query parameters shown as "***".
std::string maskQueryValues(const std::string& url, const std::vector<std::string>& names);
// The XML text with the values of the named attributes shown as "***"; a
// prefixed name ("realm_digest" for "digest") is masked too.
std::string maskAttributeValues(const std::string& text, const std::vector<std::string>& names);

class TiXmlDocument;
// Parses a reply of an online service. A document nested deeper than the XML
// library's recursion can take is refused before parsing. False when it is
// refused or does not parse.
bool parseReplyDocument(TiXmlDocument& document, std::string_view text);
