#pragma once
// The two run drivers of the first instance; each returns when the program is to end.
void yerelCalistir();
void bulutCalistir();
