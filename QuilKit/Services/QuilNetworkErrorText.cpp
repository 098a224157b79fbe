/*
 * Maps each HTTP failure kind to a fixed pair of English and Turkish sentences. The texts are
 * string literals, so the returned views stay valid for the whole program.
 */
#include "QuilKit/Services/QuilNetworkErrorText.h"

namespace quil {

QuilNetworkErrorText QuilNetworkErrorText::of(platform::http::HttpError::Kind kind) {
    using K = platform::http::HttpError::Kind;
    // Every enumerator has its own return. The switch has no default, so a value outside the
    // enumerators falls through to the line after it.
    switch (kind) {
        case K::invalidRequest: return {"Bad URL.", "Geçersiz URL."};
        case K::unsupportedProtocol: return {"Unsupported URL.", "Desteklenmeyen URL."};
        case K::cannotResolveHost:
            return {"A server with the specified hostname could not be found.",
                    "Belirtilen ana makine adına sahip bir sunucu bulunamadı."};
        case K::cannotConnect: return {"Could not connect to the server.", "Sunucuya bağlanılamadı."};
        case K::tlsFailure:
            return {"A secure connection to the server could not be made.",
                    "Sunucuyla güvenli bir bağlantı kurulamadı."};
        case K::timedOut: return {"The request timed out.", "İstek zaman aşımına uğradı."};
        case K::cancelled: return {"The request was cancelled.", "İstek iptal edildi."};
        case K::tooManyRedirects: return {"Too many HTTP redirects.", "Çok fazla HTTP yönlendirmesi."};
        case K::responseTooLarge: return {"The server's reply was too large.", "Sunucunun yanıtı çok büyük."};
        case K::connectionLost: return {"The network connection was lost.", "Ağ bağlantısı koptu."};
    }
    // A kind value that matches no case, such as an integer cast to the enum, reads as a lost
    // connection.
    return {"The network connection was lost.", "Ağ bağlantısı koptu."};
}

QuilNetworkErrorText QuilNetworkErrorText::invalidResponse() { return {"Invalid HTTP response", "Geçersiz HTTP yanıtı"}; }

}  // namespace quil
