// tarvelo_game: the game menu.
#include "tarvelo/game/menu_entry.h"

int main(int argc, char** argv) { return tarvelo::game::run_menu(argc, argv); }
