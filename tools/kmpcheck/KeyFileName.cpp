/*
 * Takes the file name from a path, picks the driver it belongs to, and tells whether a driver
 * would read a file of that name. The constructor settles name and model once; a given model name
 * decides alone, otherwise the start of the file's name does. Assumed and Problem only word that
 * result.
 */
#include "KeyFileName.h"

#include "KeyFileText.h"

namespace {
bool BeginsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}
}

KeyFileName::KeyFileName(const std::string& path, const std::string& modelName)
{
    const std::size_t slash = path.find_last_of("\\/:");
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folded = KeyFileText::Fold(name);
    // The loop does not stop at a match, so of several rows that match the last one wins.
    for (const ModelInfo& m : kModels) {
        if (!modelName.empty() ? KeyFileText::Fold(modelName) == m.name : BeginsWith(folded, m.name)) {
            model = &m;
            named = !modelName.empty();
        }
    }
}

std::string KeyFileName::Assumed() const
{
    if (!model) return "checked for no particular driver (--model names one)";
    return std::string("checked for ") + model->name + (named ? " (--model)" : " (from the file's name)");
}

std::string KeyFileName::Problem() const
{
    // A driver without a braille keyboard reads no file at all: the check says so.
    if (model && !model->brailleKeyboard) return "";
    const std::string folded = KeyFileText::Fold(name);
    for (const ModelInfo& m : kModels)
        if (m.brailleKeyboard && folded == std::string(m.name) + ".kmp") return "";
    const std::string wanted = model ? std::string(model->name) + ".kmp" : "";
    // For ska24drv.kmp.txt the position is 8: the text from 12 on, .txt, is the extra extension,
    // and the first 12 characters are the name proposed when no model is known.
    const std::size_t kmp = folded.find(".kmp.");
    if (kmp != std::string::npos)
        return "no driver reads a file named " + name + ": Windows may hide its extension " + name.substr(kmp + 4) +
               "; rename it " + (wanted.empty() ? name.substr(0, kmp + 4) : wanted);
    if (!model)
        return "no driver reads a file named " + name +
               ": a driver reads its own name with .kmp beside it, such as ska24drv.kmp";
    return "no driver reads a file named " + name + ": " + model->name + " reads " + wanted +
           " beside it; rename the file to use it";
}
