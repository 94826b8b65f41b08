#pragma once
// The two run drivers of the first instance; each returns when the program is to end.
#include <string>

void yerelCalistir();
void bulutCalistir();

// The e-mail product's compose address: the base, "posta?yaz=" and the text as a query component.
std::string lunetYaz(const std::string& taban, const std::string& metin);
