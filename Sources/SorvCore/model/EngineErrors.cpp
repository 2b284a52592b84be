/*
 * Turns an error code and its payload into the sentence the user reads. The text is built once,
 * while the error is constructed, so what() only hands out a pointer to stored text.
 */
#include "model/EngineErrors.h"

#include "values/PathText.h"

namespace sorv {

namespace {

std::string messageFor(SorvError::Code code, const std::string& payload) {
    using Code = SorvError::Code;
    switch (code) {
    case Code::missingFolder:
        return "The folder “" + path::lastComponent(payload) +
               "” can’t be found. It may have been moved, renamed or disconnected.";
    case Code::protectedFolder:
        return payload;
    case Code::journalUnavailable:
        return "Sorvane File couldn’t save the undo record, so nothing was moved. " + payload;
    case Code::noTrash:
        // The payload, the item's name, is left out of this sentence, but it still counts when two
        // errors are compared.
        return "Its disk has no Trash, so it can’t be moved to another disk without deleting the "
               "original. It was left where it was, and the copy was removed. Move it yourself in "
               "your file manager if you want it there.";
    case Code::noAccess:
        return "Sorvane File isn’t allowed to open “" + path::lastComponent(payload) +
               "”. Check its permissions.";
    case Code::missingItem:
        return "“" + path::lastComponent(payload) +
               "” isn’t there any more. It may have been moved, renamed or deleted since the preview.";
    case Code::busy:
        return "This folder is being tidied or put back right now (in the app or from the command "
               "line). Try again when that has finished.";
    case Code::noSuchRun:
        return "That tidy isn’t in History any more.";
    }
    // Reached only by a value outside the enum, since each declared case returns above.
    return {};
}

} // namespace

// Members initialise in declaration order, so m_message must stay declared after the two it is
// built from. It reads m_payload because the parameter has already been moved from.
SorvError::SorvError(Code code, std::string payload)
    : m_code(code), m_payload(std::move(payload)), m_message(messageFor(m_code, m_payload)) {}

} // namespace sorv
