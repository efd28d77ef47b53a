#!/usr/bin/env python3
"""Lays out the catalogue's newer pictures: writes their recipes into assets/art/pictures.json and
their places into assets/catalogue/manifest.json (lists, unlock days, the curated art pieces).

The pictures made before (v01860 to v02049) stay as they are; everything from v02100 on is
rewritten from the tables below, so editing a table and running this again is how the catalogue
grows. The output is deterministic (no clock, a seeded generator).

    python3 tools/levelbuilder/plan_catalogue.py
"""
import collections
import json
import os
import random

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ART = os.path.join(ROOT, "assets", "art", "pictures.json")
MANIFEST = os.path.join(ROOT, "assets", "catalogue", "manifest.json")
FIRST_NEW = 2100

CLIPART = {
    "ANIMALS": [
        ("Bison", "animals/bison_leif_lodahl_01.svg"),
        ("Frog", "animals/rana01_architetto_france_01.svg"),
        ("Green frog", "animals/rana02_architetto_france_01.svg"),
        ("Sitting frog", "animals/rana03_architetto_france_01.svg"),
        ("Swallowtail", "animals/bugs/butterfly_jonathan_dietr_01.svg"),
        ("Purple butterfly", "animals/bugs/butterfly_jonvdveen_01.svg"),
        ("Ladybird", "animals/bugs/coccinella_architetto_fr_01.svg"),
        ("Ladybird on the move", "animals/bugs/coccinellona_architetto__01.svg"),
        ("Peacock butterfly", "animals/bugs/farfalla_butterfly_fra1.svg"),
        ("Golden butterfly", "animals/bugs/farfalla_semplice_archit_01.svg"),
        ("Butterfly wings", "animals/bugs/farfalla_stilizzata_arch_01.svg"),
        ("Monkey", "animals/mammals/happy_monkey_benji_park_01.svg"),
        ("Pig", "animals/mammals/pig_marcelo_caiafa1.svg"),
        ("Wolf", "animals/mammals/stylized_wolf_head_geral_01.svg"),
        ("Brown bear", "animals/mammals/bears/orso_architetto_francesc_01.svg"),
        ("Horse head", "animals/mammals/horses/cavallo_architetto_franc_04.svg"),
        ("Pony", "animals/mammals/horses/cavallo_architetto_franc_05.svg"),
        ("Galloping horse", "animals/mammals/horses/cavallo_architetto_franc_07.svg"),
        ("Lion at rest", "animals/mammals/big_cats/leone_02_architetto_fran_01.svg"),
        ("Lion face", "animals/mammals/big_cats/leone_architetto_frances_01.svg"),
        ("Tiger face", "animals/mammals/big_cats/tiger_graig_ryan_smith_-_01.svg"),
        ("Tiger", "animals/mammals/big_cats/tigre04_architetto_franc_01.svg"),
        ("Grey cat", "animals/mammals/housecats/gatto_cat_architetto_fra_03.svg"),
        ("Tuxedo cat", "animals/mammals/housecats/kitten_gerald_g._01.svg"),
        ("Two cats", "animals/mammals/housecats/le_mie_tigri_preferite_a_01.svg"),
        ("Bulldog", "animals/mammals/dogs/bobi_architetto_francesc_01.svg"),
        ("Eagle", "animals/birds/acquila_architetto_franc_02.svg"),
        ("Swan", "animals/birds/cigno_di_spalle_architet_01.svg"),
        ("Rooster", "animals/birds/gallo_di_profilo_archite_01.svg"),
        ("Snowy owl", "animals/birds/gufo_civetta_architetto__01.svg"),
        ("Turkey", "animals/birds/pollo_architetto_frances_01.svg"),
        ("Puffin", "animals/birds/puffin-md.svg"),
        ("Proud turkey", "animals/birds/tacchino_architetto_fran_01.svg"),
        ("Rubber duck", "recreation/toys/rubber_duck1_ganson.svg"),
        ("Penguins", "unsorted/Pinguino3.svg"),
        ("Goldfish", "unsorted/pescetto.svg"),
        ("Swan in the reeds", "unsorted/pennuto02.svg"),
        ("Tropical fish", "animals/fish/pescetto_arancione_archi_01.svg"),
    ],
    "FANTASY": [
        ("Little dragon", "animals/dinosaurs/dino_architetto_francesc_02.svg"),
        ("Long-neck dinosaur", "animals/dinosaurs/dino_architetto_francesc_04.svg"),
        ("Stegosaurus", "animals/dinosaurs/dino_architetto_francesc_06.svg"),
        ("Friendly dinosaur", "animals/dinosaurs/dino_architetto_francesc_08.svg"),
        ("Armoured dinosaur", "animals/dinosaurs/dinosauri_architetto_fra_01.svg"),
        ("Spiky dinosaur", "animals/dinosaurs/dinosauro_architetto_fra_01.svg"),
        ("Roaring dinosaur", "animals/dinosaurs/dinosauro_architetto_fra_02.svg"),
        ("Toy soldier", "people/card_figure_jack_nicu_r.svg"),
        ("Jester", "people/card_figure_joker_nic_r.svg"),
        ("King", "people/card_figure_king_nicu_r.svg"),
        ("Queen", "people/card_figure_queen_nic_r.svg"),
        ("Rocket", "transportation/vehicles/rocket.svg"),
        ("Scarecrow", "unsorted/spaventapasseri.svg"),
    ],
    "FOOD": [
        ("Caf\u00e9 table", "buildings/furniture/sedia_e_ombrelloni_archi_01.svg"),
        ("Toffee apples", "food/candied_apples_ganson.svg"),
        ("Table setting", "food/come_si_dispongono_le_p_01.svg"),
        ("Fries", "food/french_fries_juliane_kr_r.svg"),
        ("Nuggets and fries", "food/menu_example4.svg"),
        ("Breakfast plate", "food/menu_example5.svg"),
        ("Pie and tea", "food/menu_example6.svg"),
        ("Burger meal", "food/menu_example_.svg"),
        ("Pizza slice", "food/pizza_4_stagioni_archite_01.svg"),
        ("Tomatoes", "food/pomodori_architetto_fran_01.svg"),
        ("Red apple", "food/fruit/another_apple_01.svg"),
        ("Grapes", "food/fruit/grape_01.svg"),
        ("Plums", "food/fruit/la_prugna_architetto_fra_01.svg"),
        ("Lime", "food/fruit/lime_half_ganson.svg"),
        ("Orange", "food/fruit/orange.svg"),
        ("Peach", "food/fruit/pesca_architetto_frances_01.svg"),
        ("Strawberry", "food/fruit/strawberry_01.svg"),
        ("Mug of cocoa", "food/beverages/coffee_ganson.svg"),
        ("Lemonade", "food/beverages/lemonade.svg"),
        ("Teacup", "food/beverages/teacup_ganson.svg"),
        ("Teapot", "food/beverages/teiera_tazza_architetto__01.svg"),
        ("Corn", "food/vegetables/pannocchia_di_gran_turc_01.svg"),
        ("Chilli peppers", "food/vegetables/peperoncino_pepper_fra_.svg"),
        ("Radishes", "food/vegetables/ravanello_architetto_fra_01.svg"),
        ("Pancakes", "food/breads_and_carbs/pancakes_berries.svg"),
        ("Birthday cake", "food/desserts/birthday_cake.svg"),
        ("Wedding cake", "food/desserts/cake1_jarno_vasamaa_01.svg"),
        ("Swirl lollipop", "food/desserts/candy_30.svg"),
        ("Orange lollipop", "food/desserts/candy_31.svg"),
        ("Ice cream cone", "food/desserts/cone2_ganson.svg"),
        ("Triple scoop", "food/desserts/cone_alt4.svg"),
        ("Layer cake", "food/desserts/gateau_jean_victor_balin_.svg"),
        ("Cupcake", "food/desserts/muffin_jean_victor_balin_.svg"),
        ("Strawberry cake", "food/desserts/pink_cake_gabrielle_now_r.svg"),
        ("Burger", "food/meats_and_eggs/burger_http_www.treebui_r.svg"),
        ("Cheeseburger", "food/meats_and_eggs/chicken_burger.svg"),
        ("Big burger", "food/meats_and_eggs/hamburger_ganson.svg"),
        ("Hot dog", "food/meats_and_eggs/hot_dog_juliane_krug_r.svg"),
        ("Club sandwich", "unsorted/tramezzino.svg"),
        ("Fried egg", "unsorted/Uovo_sorridente.svg"),
    ],
    "FLOWERS": [
        ("Maple leaf", "plants/fall_coloured_leaf_geral_01.svg"),
        ("Toadstool", "plants/mushroom.svg"),
        ("Sunflower", "plants/sun_flower_ganson.svg"),
        ("Tulips", "plants/tulips_ganson.svg"),
        ("Apple tree", "plants/trees/tree_whit_fruits_01.svg"),
        ("Flower pot", "plants/flowers/flowerandpot_daniel_ste_r.svg"),
        ("Daisy", "plants/flowers/funnyflower_02.svg"),
        ("Geraniums", "plants/flowers/geranium_ganson.svg"),
        ("Wild flower", "plants/flowers/mazzo_di_fiori_architett_01.svg"),
        ("Red flower", "plants/flowers/red_flower_01.svg"),
        ("Rose", "unsorted/rosa2.svg"),
        ("Rose bunch", "unsorted/rose.svg"),
        ("Pumpkin patch", "food/zucca_architetto_frances_01.svg"),
    ],
    "BUILDINGS": [
        ("House in the clouds", "buildings/house_gabrielle_nowicki_.svg"),
        ("Clock tower", "buildings/school_country__abiclipa_01.svg"),
        ("Crooked house", "buildings/homes/casa_dei_sogni_architett_01.svg"),
        ("Country house", "buildings/homes/casa_in_campagna_archite_01.svg"),
        ("Green cottage", "buildings/homes/casa_verde_architetto_fr_01.svg"),
        ("Chalet", "buildings/homes/home0.svg"),
        ("Town house", "buildings/homes/home1.svg"),
        ("Log cabin", "buildings/homes/home12.svg"),
        ("Blue house", "buildings/homes/home2.svg"),
        ("Timber house", "buildings/homes/home3.svg"),
        ("Pagoda house", "buildings/homes/home4.svg"),
        ("Village houses", "buildings/homes/home5.svg"),
        ("Thatched house", "buildings/homes/home6.svg"),
        ("Cottage", "buildings/homes/house_gabrielle_nowicki_.svg"),
        ("School in autumn", "education/school_in_fall_abiclipar_01.svg"),
        ("Petrol station", "unsorted/aziendaVendite.svg"),
    ],
    "VEHICLES": [
        ("Coach", "transportation/bus1_bw_jarno_vasamaa_01.svg"),
        ("Red bus", "transportation/bus1_jarno_vasamaa_01.svg"),
        ("Blue bus", "transportation/bus2_jarno_vasamaa_01.svg"),
        ("Green racer", "transportation/dodge_neon_green_ganson.svg"),
        ("Pink racer", "transportation/dodge_neon_pink_ganson.svg"),
        ("Formula car", "transportation/formula_one_car_gerald_g_01.svg"),
        ("Motorbike", "transportation/motorcycle_jarno_vasama_.svg"),
        ("Hot-air balloon", "transportation/pallone_aerestatico_arch_01.svg"),
        ("Jeep", "transportation/toyota_land_cruiser_ganson.svg"),
        ("Dump truck", "transportation/truck_jarno_vasamaa1.svg"),
        ("Lorry", "transportation/truck_jarno_vasamaa_.svg"),
        ("Schooner", "transportation/boating/boat_jarno_vasamaa1.svg"),
        ("Sailing friends", "transportation/boating/sailing_kids.svg"),
        ("Regatta", "transportation/boating/sailing_sunset.svg"),
        ("Twin plane", "transportation/vehicles/aircraft_jarno_vasamaa1.svg"),
        ("Small plane", "transportation/vehicles/aircraft_jarno_vasamaa3.svg"),
        ("Touring coach", "transportation/vehicles/bus1_bw_jarno_vasamaa_01.svg"),
        ("Double-decker", "transportation/vehicles/bus1_jarno_vasamaa_01.svg"),
        ("City bus", "transportation/vehicles/bus2_jarno_vasamaa_01.svg"),
        ("Red car", "transportation/vehicles/car.svg"),
        ("Tractor", "transportation/vehicles/trattore_architetto_fran_01.svg"),
        ("Ambulance", "unsorted/ambulanza.svg"),
        ("Cement mixer", "unsorted/betoniera.svg"),
        ("Bulldozer", "unsorted/caterpillar.svg"),
        ("Forklift", "unsorted/Montacarichi.svg"),
        ("Fire engine", "people/fire_engine_mimooh_01.svg"),
    ],
    "PEOPLE": [
        ("Blonde girl", "people/head11.svg"),
        ("Brown-haired girl", "people/head12.svg"),
        ("Man with a quiff", "people/head2.svg"),
        ("Bearded man", "people/head3.svg"),
        ("Moustache", "people/man_face_darek_adamkiewi_01.svg"),
        ("Dark-haired girl", "people/manga_girl_dirk_struve_01.svg"),
        ("Police officer", "people/police_man_ganson.svg"),
        ("Sailing children", "people/sailing_kids.svg"),
        ("Champion", "people/sport_architetto_frances_01.svg"),
        ("Snorkeller", "people/sub_subacqueo_architetto_01.svg"),
        ("Wedding couple", "people/wedding_couple_jarno_vas_.svg"),
        ("Lady in green", "people/woman_fashion_01_gerald__01.svg"),
        ("Smiley", "people/smilies/smiley101.svg"),
        ("Angel smiley", "people/smilies/smiley112.svg"),
        ("Love smiley", "people/smilies/smiley113.svg"),
        ("Curly hair", "unsorted/principessa.svg"),
        ("Cap", "people/clothing/hats/baseball_cap_ganson.svg"),
    ],
    "HOLIDAYS": [
        ("Jack-o'-lantern", "food/pumpkin2_yemu_01.svg"),
        ("Christmas tree", "plants/trees/christmas_tree_mo_01.svg"),
        ("Decorated tree", "plants/trees/evergreen/lightly_decorated_evergreen_01.svg"),
        ("Lantern night", "recreation/holiday/midautumn1_01.svg"),
        ("Pumpkin face", "recreation/holiday/pumpkin2_yemu_01.svg"),
        ("Snowman", "recreation/holiday/snowman_01.svg"),
        ("Fir with baubles", "recreation/holiday/christmas/lightly_decorated_evergreen_01.svg"),
        ("Christmas fir", "recreation/holiday/christmas/xmas.svg"),
        ("Gift box", "recreation/party/pacco_regalo_architetto__01.svg"),
        ("Balloons", "recreation/party/palloncini_architetto_fr_01.svg"),
        ("Campfire", "recreation/party/fire_valessio_soares_de_.svg"),
        ("Bunting", "unsorted/festoni.svg"),
        ("Candle cake", "recreation/holiday/birthday_cake.svg"),
    ],
    "LANDSCAPES": [
        ("Autumn meadow", "plants/fall_scene_in_a_circle_a_01.svg"),
        ("Red rock", "geography/ayers_rock_ganson.svg"),
        ("Island", "recreation/park_nicu_buculei_01.svg"),
        ("Rainbow", "recreation/holiday/rainbow_linda_kim_01.svg"),
        ("Sailing bay", "recreation/holiday/sailing_sunset.svg"),
        ("Camping", "people/camper_sleeping_ganson.svg"),
        ("Park", "unsorted/landscape_near_the_river_01.svg"),
        ("Coral friends", "animals/fish/paesaggio_marino_archite_01.svg"),
    ],
    "HOBBIES": [
        ("Jukebox", "recreation/music/fifties_jukebox_gerald_g_01.svg"),
        ("Acoustic guitar", "recreation/music/guitar_ganson.svg"),
        ("Guitar", "recreation/music/guitar_jarno_vasamaa1.svg"),
        ("Violin", "recreation/music/cello_ganson.svg"),
        ("Maracas", "recreation/music/maracas_ganson.svg"),
        ("Baseball glove", "recreation/sports/baseball_glove_ganson.svg"),
        ("Baseball", "recreation/sports/basebalm_ganson.svg"),
        ("Dice", "recreation/games/two_red_dice_01.svg"),
        ("Beach ball", "recreation/toys/beach_ball_01.svg"),
        ("Little teddy", "recreation/toys/teddybear_jarno_vasamaa_.svg"),
        ("Painter's palette", "unsorted/tavolozza_architetto_fra_01.svg"),
        ("Palette and brush", "education/paint.svg"),
        ("Fedora", "people/clothing/adventurer_hat_nicu_bucu_01.svg"),
        ("Top hat", "people/clothing/hats/hat_-_clothing_nicu_bucu_03.svg"),
        ("Propeller cap", "people/clothing/hats/propeller.svg"),
        ("Woolly hat", "people/clothing/winter_hat_nathan_eady_01.svg"),
    ],
}

# Single motifs of the emoji sets, each on its own backdrop: (category, title, motif).
EMOJI = [
    ("ANIMALS", "Peacock", "fluent:peacock"), ("ANIMALS", "Parrot", "openmoji:1F99C"),
    ("ANIMALS", "Flamingo", "noto:flamingo"), ("ANIMALS", "Hedgehog", "fluent:hedgehog"),
    ("ANIMALS", "Giraffe", "noto:giraffe"), ("ANIMALS", "Fox cub", "openmoji:1F98A"),
    ("FLOWERS", "Hibiscus", "fluent:hibiscus"), ("FLOWERS", "Lotus", "noto:lotus"),
    ("FLOWERS", "Bouquet", "openmoji:1F490"), ("FLOWERS", "Cherry blossom", "fluent:cherry-blossom"),
    ("FLOWERS", "Cactus", "noto:cactus"), ("FLOWERS", "Potted plant", "fluent:potted-plant"),
    ("FOOD", "Sushi", "noto:sushi"), ("FOOD", "Doughnut", "fluent:doughnut"),
    ("FOOD", "Pineapple", "openmoji:1F34D"), ("FOOD", "Watermelon", "noto:watermelon"),
    ("FOOD", "Croissant", "fluent:croissant"), ("FOOD", "Bento box", "noto:bento-box"),
    ("FANTASY", "Unicorn", "fluent:unicorn"), ("FANTASY", "Dragon", "noto:dragon"),
    ("FANTASY", "Fairy", "openmoji:1F9DA"), ("FANTASY", "Mermaid", "openmoji:1F9DC-200D-2640-FE0F"),
    ("FANTASY", "Wizard", "openmoji:1F9D9"), ("FANTASY", "Genie", "openmoji:1F9DE"),
    ("FANTASY", "Crystal ball", "fluent:crystal-ball"), ("FANTASY", "Crown", "noto:crown"),
    ("FANTASY", "Friendly ghost", "fluent:ghost"), ("FANTASY", "Robot", "noto:robot"),
    ("FANTASY", "Flying saucer", "fluent:flying-saucer"), ("FANTASY", "T-rex", "noto:t-rex"),
    ("BUILDINGS", "Castle", "fluent:castle"), ("BUILDINGS", "Japanese castle", "noto:japanese-castle"),
    ("BUILDINGS", "Classical hall", "fluent:classical-building"), ("BUILDINGS", "Ferris wheel", "noto:ferris-wheel"),
    ("BUILDINGS", "Circus tent", "fluent:circus-tent"), ("BUILDINGS", "Fountain", "openmoji:26F2"),
    ("VEHICLES", "Steam train", "openmoji:1F682"), ("VEHICLES", "Helicopter", "noto:helicopter"),
    ("VEHICLES", "Scooter", "fluent:motor-scooter"), ("VEHICLES", "Canoe", "noto:canoe"),
    ("PEOPLE", "Astronaut", "openmoji:1F9D1-200D-1F680"), ("PEOPLE", "Santa", "noto:santa-claus"),
    ("PEOPLE", "Mrs Claus", "fluent:mrs-claus"), ("PEOPLE", "Artist", "openmoji:1F9D1-200D-1F3A8"),
    ("HOLIDAYS", "Fireworks", "fluent:fireworks"), ("HOLIDAYS", "Wrapped gift", "noto:wrapped-gift"),
    ("HOBBIES", "Kite", "fluent:kite"), ("HOBBIES", "Trumpet", "noto:trumpet"),
    ("HOBBIES", "Artist's palette", "fluent:artist-palette"), ("HOBBIES", "Violin", "openmoji:1F3BB"),
    ("OCEAN", "Octopus", "openmoji:1F419"), ("OCEAN", "Turtle", "fluent:turtle"),
    ("SPACE", "Ringed planet", "noto:ringed-planet"), ("SPACE", "Alien", "fluent:alien"),
]

# Composed scenes: (category, title, backdrop theme, [motifs as (name, x, y, size)]).
SCENES = [
    ("LANDSCAPES", "Farm in spring", "fields", [("fluent:house-with-garden", .72, .52, .26), ("clipart:@Tractor", .3, .74, .3),
        ("noto:cow", .62, .82, .22), ("fluent:chicken", .86, .86, .14), ("openmoji:1F333", .14, .5, .22)]),
    ("LANDSCAPES", "Mountain lake", "lake", [("noto:snow-capped-mountain", .3, .36, .44), ("fluent:snow-capped-mountain", .74, .4, .36),
        ("noto:canoe", .5, .7, .2), ("fluent:evergreen-tree", .1, .78, .22), ("noto:evergreen-tree", .9, .8, .22)]),
    ("LANDSCAPES", "Camping night", "night", [("fluent:tent", .5, .74, .34), ("noto:fire", .8, .82, .16),
        ("fluent:evergreen-tree", .15, .72, .3), ("noto:crescent-moon", .8, .18, .18), ("openmoji:1F98A", .3, .86, .14)]),
    ("LANDSCAPES", "Desert island", "sea", [("noto:desert-island", .5, .5, .5), ("fluent:sailboat", .18, .3, .2),
        ("noto:tropical-fish", .75, .82, .14), ("fluent:crab", .3, .86, .12)]),
    ("LANDSCAPES", "Autumn walk", "autumn", [("fluent:deciduous-tree", .2, .55, .34), ("noto:fallen-leaf", .7, .3, .12),
        ("fluent:maple-leaf", .82, .46, .12), ("noto:hedgehog", .58, .82, .18), ("fluent:mushroom", .36, .86, .12), ("openmoji:1F43F", .86, .78, .16)]),
    ("LANDSCAPES", "Sunset bay", "sunset", [("fluent:sailboat", .3, .62, .24), ("noto:lighthouse", .82, .52, .36) if False else ("fluent:palm-tree", .84, .6, .34),
        ("noto:dolphin", .56, .8, .18)]),
    ("ANIMALS", "Meadow friends", "meadow", [("fluent:rabbit", .3, .78, .22), ("noto:deer", .7, .66, .3), ("fluent:butterfly", .5, .3, .16),
        ("noto:tulip", .1, .88, .12), ("fluent:blossom", .9, .9, .1), ("openmoji:1F41E", .42, .92, .08)]),
    ("ANIMALS", "Safari", "savanna", [("fluent:giraffe", .24, .54, .4), ("noto:zebra", .62, .74, .28), ("fluent:elephant", .82, .62, .3),
        ("noto:lion", .44, .86, .2)]),
    ("ANIMALS", "Pond life", "pond", [("fluent:frog", .3, .72, .2), ("noto:duck", .66, .66, .2), ("fluent:lotus", .5, .84, .14),
        ("openmoji:1F41F", .8, .86, .12), ("fluent:lady-beetle", .2, .34, .12)]),
    ("ANIMALS", "Forest at dusk", "dusk", [("fluent:owl", .7, .4, .22), ("noto:fox", .3, .78, .26), ("fluent:evergreen-tree", .86, .68, .34),
        ("noto:hedgehog", .6, .86, .14), ("openmoji:1F332", .12, .62, .3)]),
    ("ANIMALS", "Arctic", "snow", [("fluent:penguin", .3, .72, .26), ("noto:polar-bear", .68, .7, .3), ("fluent:snowflake", .2, .24, .12),
        ("noto:seal", .52, .88, .16)]),
    ("ANIMALS", "Jungle", "jungle", [("fluent:monkey", .3, .4, .24), ("noto:parrot", .76, .3, .2), ("fluent:tiger", .6, .78, .3),
        ("noto:palm-tree", .12, .7, .34), ("openmoji:1F98E", .86, .88, .14)]),
    ("FLOWERS", "Flower garden", "garden", [("fluent:sunflower", .2, .6, .3), ("noto:tulip", .44, .76, .2), ("fluent:rose", .66, .7, .22),
        ("noto:hibiscus", .86, .8, .18), ("fluent:honeybee", .56, .3, .12), ("openmoji:1F98B", .3, .24, .14)]),
    ("FLOWERS", "Cottage garden", "fields", [("clipart:@Geraniums", .3, .7, .36), ("clipart:@Flower pot", .74, .78, .26),
        ("fluent:butterfly", .6, .3, .14), ("noto:sunflower", .88, .56, .2)]),
    ("FLOWERS", "Spring bouquet", "table", [("fluent:bouquet", .5, .5, .56), ("noto:cherry-blossom", .18, .84, .14), ("fluent:tulip", .84, .82, .16)]),
    ("FOOD", "Kitchen table", "table", [("fluent:teapot", .24, .46, .26), ("noto:croissant", .56, .66, .2), ("fluent:cheese-wedge", .8, .56, .18),
        ("noto:red-apple", .26, .8, .14), ("fluent:bread", .78, .84, .2), ("openmoji:1F95E", .5, .34, .18)]),
    ("FOOD", "Picnic", "picnic", [("fluent:basket", .5, .56, .3) if False else ("noto:sandwich", .5, .62, .22), ("fluent:watermelon", .22, .74, .22),
        ("noto:strawberry", .76, .74, .14), ("fluent:grapes", .8, .5, .16), ("openmoji:1F9C3", .3, .5, .14)]),
    ("FOOD", "Sweet shop", "shop", [("fluent:cupcake", .24, .4, .2), ("noto:doughnut", .5, .4, .2), ("fluent:lollipop", .76, .4, .2),
        ("noto:ice-cream", .24, .74, .22), ("fluent:shortcake", .5, .74, .22), ("noto:candy", .76, .74, .2)]),
    ("FOOD", "Fruit bowl", "table", [("fluent:pineapple", .5, .36, .3), ("noto:banana", .3, .62, .22), ("fluent:peach", .68, .64, .2),
        ("noto:cherries", .5, .8, .16), ("fluent:green-apple", .18, .82, .14), ("noto:tangerine", .82, .84, .14)]),
    ("BUILDINGS", "Main street", "street", [("clipart:@Town house", .2, .5, .34), ("clipart:@Blue house", .52, .5, .32),
        ("clipart:@Clock tower", .82, .44, .36), ("clipart:@Red car", .34, .86, .24), ("fluent:bicycle", .74, .88, .16)]),
    ("BUILDINGS", "Village", "fields", [("clipart:@Chalet", .24, .56, .32), ("clipart:@Thatched house", .7, .6, .3),
        ("fluent:deciduous-tree", .48, .56, .2), ("noto:horse", .5, .84, .18)]),
    ("BUILDINGS", "Fairground", "dusk", [("fluent:ferris-wheel", .3, .5, .44), ("noto:circus-tent", .72, .66, .34), ("fluent:balloon", .86, .3, .12),
        ("openmoji:1F3A0", .5, .84, .18)]),
    ("BUILDINGS", "Castle on the hill", "meadow", [("fluent:castle", .5, .42, .46), ("noto:evergreen-tree", .14, .7, .22),
        ("fluent:evergreen-tree", .86, .7, .22), ("noto:horse", .4, .86, .16)]),
    ("VEHICLES", "Busy road", "street", [("clipart:@Double-decker", .3, .66, .36), ("clipart:@Ambulance", .74, .72, .3),
        ("fluent:taxi", .2, .88, .18), ("noto:bicycle", .62, .9, .14), ("clipart:@Country house", .76, .34, .3)]),
    ("VEHICLES", "Airfield", "sky", [("clipart:@Twin plane", .34, .36, .4), ("fluent:helicopter", .78, .24, .2), ("clipart:@Hot-air balloon", .82, .62, .26),
        ("noto:airplane", .2, .74, .16)]),
    ("VEHICLES", "Harbour", "sea", [("clipart:@Schooner", .32, .42, .4), ("fluent:ship", .74, .44, .3), ("noto:sailboat", .56, .66, .18),
        ("fluent:anchor", .16, .86, .12)]),
    ("VEHICLES", "Building site", "fields", [("clipart:@Bulldozer", .3, .66, .36), ("clipart:@Cement mixer", .72, .7, .34), ("clipart:@Dump truck", .5, .88, .26)]),
    ("VEHICLES", "Railway", "meadow", [("openmoji:1F682", .4, .72, .44), ("noto:railway-car", .82, .74, .26), ("fluent:evergreen-tree", .14, .6, .2)]),
    ("PEOPLE", "Beach day", "beach", [("clipart:@Snorkeller", .7, .62, .32), ("fluent:person-surfing", .3, .52, .28), ("noto:umbrella-on-ground", .2, .82, .24),
        ("fluent:beach-with-umbrella", .8, .88, .16) if False else ("clipart:@Beach ball", .5, .86, .14)]),
    ("PEOPLE", "Wedding day", "garden", [("clipart:@Wedding couple", .5, .58, .56), ("fluent:bouquet", .16, .84, .16), ("noto:rose", .86, .84, .14)]),
    ("PEOPLE", "Band on stage", "stage", [("clipart:@Acoustic guitar", .24, .6, .3), ("clipart:@Violin", .5, .56, .32), ("clipart:@Maracas", .78, .66, .24),
        ("fluent:musical-notes", .5, .2, .16)]),
    ("FANTASY", "Dragon's castle", "night", [("noto:castle", .62, .58, .44), ("fluent:dragon", .28, .34, .36), ("noto:crescent-moon", .86, .14, .14),
        ("clipart:@Little dragon", .2, .84, .2)]),
    ("FANTASY", "Fairy glade", "glade", [("openmoji:1F9DA", .36, .42, .3), ("fluent:unicorn", .7, .68, .34), ("noto:mushroom", .2, .84, .14),
        ("fluent:sparkles", .76, .24, .12), ("openmoji:1F344", .44, .88, .1)]),
    ("FANTASY", "Under the sea kingdom", "sea", [("openmoji:1F9DC-200D-2640-FE0F", .4, .44, .36), ("fluent:crown", .72, .24, .14), ("noto:octopus", .76, .64, .22),
        ("fluent:tropical-fish", .2, .74, .14)]),
    ("FANTASY", "Dinosaur valley", "jungle", [("clipart:@Long-neck dinosaur", .3, .58, .44), ("clipart:@Stegosaurus", .72, .76, .34),
        ("noto:volcano", .76, .34, .3), ("fluent:sauropod", .12, .86, .14)]),
    ("FANTASY", "Royal court", "stage", [("clipart:@King", .3, .56, .34), ("clipart:@Queen", .7, .56, .34), ("clipart:@Jester", .5, .84, .22)]),
    ("HOLIDAYS", "Christmas eve", "snow", [("clipart:@Decorated tree", .3, .56, .44), ("noto:santa-claus", .72, .64, .3), ("fluent:wrapped-gift", .56, .88, .14),
        ("noto:wrapped-gift", .84, .9, .12), ("fluent:star", .3, .14, .1)]),
    ("HOLIDAYS", "Halloween night", "dusk", [("clipart:@Jack-o'-lantern", .3, .76, .3), ("fluent:ghost", .7, .36, .24), ("noto:bat", .3, .24, .14),
        ("fluent:jack-o-lantern", .72, .84, .18), ("openmoji:1F578", .86, .12, .14)]),
    ("HOLIDAYS", "Birthday party", "party", [("clipart:@Candle cake", .5, .66, .4), ("clipart:@Balloons", .2, .34, .3), ("fluent:party-popper", .8, .3, .2),
        ("noto:wrapped-gift", .82, .84, .16)]),
    ("HOLIDAYS", "Snow day", "snow", [("clipart:@Snowman", .36, .62, .44), ("fluent:snowman", .76, .72, .26), ("noto:mitten", .12, .88, .1) if False else ("noto:snowflake", .8, .24, .12)]),
    ("HOLIDAYS", "Spring festival", "garden", [("fluent:carp-streamer", .5, .3, .3), ("noto:cherry-blossom", .2, .7, .2), ("fluent:red-paper-lantern", .8, .6, .2),
        ("openmoji:1F38F", .32, .24, .16)]),
    ("OCEAN", "Coral reef", "reef", [("fluent:tropical-fish", .3, .4, .2), ("noto:blowfish", .7, .36, .18), ("fluent:octopus", .6, .72, .26),
        ("noto:crab", .2, .86, .14), ("openmoji:1F420", .8, .6, .14), ("fluent:spiral-shell", .86, .9, .1)]),
    ("OCEAN", "Whale song", "sea", [("noto:spouting-whale", .46, .5, .44), ("fluent:dolphin", .8, .78, .2), ("openmoji:1F41F", .2, .8, .14)]),
    ("SPACE", "Moon base", "space", [("fluent:rocket", .3, .5, .34), ("noto:astronaut", .7, .66, .28), ("fluent:ringed-planet", .78, .22, .2),
        ("openmoji:1F6F8", .2, .2, .16)]),
    ("SPACE", "Star watch", "night", [("fluent:telescope", .3, .74, .3), ("noto:comet", .7, .26, .24), ("fluent:crescent-moon", .2, .2, .14),
        ("openmoji:1FA90", .76, .66, .2)]),
    ("HOBBIES", "Toy box", "shop", [("clipart:@Little teddy", .24, .62, .3), ("fluent:kite", .74, .32, .26), ("noto:yo-yo", .5, .44, .14),
        ("clipart:@Beach ball", .76, .8, .2), ("fluent:teddy-bear", .5, .84, .2)]),
    ("HOBBIES", "Painter's corner", "table", [("clipart:@Painter's palette", .34, .56, .36), ("fluent:paintbrush", .74, .48, .24), ("noto:framed-picture", .72, .2, .2) if False else ("fluent:crayon", .72, .8, .18)]),
    ("HOBBIES", "Game night", "table", [("clipart:@Dice", .3, .54, .26), ("fluent:game-die", .7, .6, .22), ("fluent:chess-pawn", .5, .84, .14),
        ("noto:jigsaw", .2, .84, .14)]),
]

# Generated pictures, kept but not dominant: (category, title, recipe).
GENERATED = [
    ("MANDALAS", "Mandala: Peacock tail", {"kind": "mandala", "seed": 41, "symmetry": 18, "rings": 12,
        "colors": ["#26A69A", "#4DB6AC", "#FFD54F", "#7986CB", "#9575CD", "#4FC3F7", "#81C784", "#FFB74D"]}),
    ("MANDALAS", "Mandala: Midnight lace", {"kind": "mandala", "seed": 43, "symmetry": 24, "rings": 13,
        "colors": ["#5C6BC0", "#7E57C2", "#AB47BC", "#EC407A", "#FFCA28", "#26C6DA", "#66BB6A"]}),
    ("MANDALAS", "Mandala: Sunburst", {"kind": "mandala", "seed": 47, "symmetry": 20, "rings": 11,
        "colors": ["#FF7043", "#FFA726", "#FFEE58", "#D4E157", "#EF5350", "#EC407A", "#8D6E63"]}),
    ("MANDALAS", "Mandala: Ice crystal", {"kind": "mandala", "seed": 53, "symmetry": 16, "rings": 12,
        "colors": ["#B3E5FC", "#81D4FA", "#4FC3F7", "#E1F5FE", "#9FA8DA", "#C5CAE9", "#80DEEA"]}),
    ("MOSAICS", "Unicorn mosaic", {"kind": "mosaic", "emoji": "fluent:unicorn", "tile": "hex", "cells": 34, "size": 0.86,
        "background": ["#EDE7F6", "#D1C4E9", "#F3E5F5"]}),
    ("MOSAICS", "Parrot mosaic", {"kind": "mosaic", "emoji": "noto:parrot", "tile": "square", "cells": 34, "size": 0.86,
        "background": ["#E0F7FA", "#B2EBF2"]}),
    ("MOSAICS", "Castle mosaic", {"kind": "mosaic", "emoji": "fluent:castle", "tile": "voronoi", "cells": 30, "size": 0.86,
        "background": ["#E3F2FD", "#BBDEFB", "#C5CAE9"]}),
    ("MOSAICS", "Stained glass garden", {"kind": "pattern", "seed": 61, "backdrop": {"kind": "glass", "cells": 24, "pattern": "radial",
        "colors": ["#EF9A9A", "#F48FB1", "#CE93D8", "#9FA8DA", "#81D4FA", "#80CBC4", "#C5E1A5", "#FFF59D", "#FFCC80"]}}),
]

# Steps that differ from what a picture's place in the tables gives it, so that every chapter has
# easy, middle and hard pictures. An easy one keeps a light facet net: its plain backdrop alone
# leaves some drawings under 40 zones. The backdrop of such a picture is drawn from a generator of
# its own, so the pictures around it keep theirs.
RESTEP = {  # (category, title) -> (step, facet cells or 0)
    ("FANTASY", "Roaring dinosaur"): (0, 6), ("FANTASY", "Crystal ball"): (0, 6), ("FANTASY", "Little dragon"): (0, 6),
    ("FANTASY", "Fairy glade"): (0, 0), ("FANTASY", "Jester"): (1, 10), ("FANTASY", "Robot"): (1, 10),
    ("BUILDINGS", "Timber house"): (0, 6), ("BUILDINGS", "Castle"): (0, 6), ("BUILDINGS", "House in the clouds"): (0, 6),
    ("PEOPLE", "Astronaut"): (0, 6), ("PEOPLE", "Snorkeller"): (0, 6), ("PEOPLE", "Police officer"): (0, 6),
    ("HOBBIES", "Fedora"): (0, 6), ("HOBBIES", "Kite"): (0, 6), ("HOBBIES", "Top hat"): (1, 10),
    ("HOBBIES", "Painter's palette"): (1, 10),
}

# Pictures added after the tables above, for the chapters short of middle or hard pictures (Ocean,
# Space) or of easy and hard ones (Mandalas, Mosaics); they come last so no earlier picture moves.
EXTRA_MOTIFS = [  # (category, title, motif, step)
    ("OCEAN", "Jellyfish", "fluent:jellyfish", 1), ("OCEAN", "Shark", "noto:shark", 1),
    ("OCEAN", "Squid", "fluent:squid", 1), ("OCEAN", "Lobster", "noto:lobster", 1),
    ("OCEAN", "Seal", "fluent:seal", 2),
    ("SPACE", "Satellite", "fluent:satellite", 1), ("SPACE", "Astronaut", "noto:astronaut", 1),
    ("SPACE", "Comet", "fluent:comet", 1), ("SPACE", "Rocket", "noto:rocket", 2),
    ("SPACE", "Alien visitor", "fluent:alien-monster", 2),
]
EXTRA_SCENES = [  # (category, title, backdrop theme, motifs, step)
    ("OCEAN", "Rock pool", "reef", [("fluent:crab", .3, .78, .2), ("noto:shrimp", .7, .62, .18), ("fluent:spiral-shell", .16, .9, .12),
        ("noto:coral", .78, .86, .2), ("fluent:fish", .44, .34, .16)], 1),
    ("SPACE", "Planet hop", "space", [("noto:ringed-planet", .28, .3, .3), ("fluent:rocket", .66, .6, .34), ("noto:full-moon", .82, .18, .14),
        ("fluent:shooting-star", .22, .78, .16)], 1),
    ("SPACE", "Mission control", "space", [("fluent:astronaut", .32, .6, .34), ("noto:satellite", .74, .3, .24), ("fluent:globe-showing-americas", .74, .78, .26),
        ("noto:comet", .2, .18, .16)], 2),
]
GLASS_BACKDROP = {"kind": "glass", "cells": 20, "pattern": "radial"}
EXTRA_GENERATED = [
    ("MANDALAS", "Mandala: Little star", {"kind": "mandala", "seed": 75, "symmetry": 6, "rings": 4,
        "colors": ["#F48FB1", "#CE93D8", "#9FA8DA", "#FFF59D", "#FFCC80"]}),
    ("MANDALAS", "Mandala: Mint", {"kind": "mandala", "seed": 77, "symmetry": 8, "rings": 5,
        "colors": ["#80CBC4", "#A5D6A7", "#FFF59D", "#FFCC80", "#90CAF9"]}),
    ("MANDALAS", "Mandala: Carnival", {"kind": "mandala", "seed": 73, "symmetry": 28, "rings": 14, "corners": False,
        "colors": ["#EF5350", "#FFA726", "#FFEE58", "#66BB6A", "#42A5F5", "#AB47BC", "#EC407A"],
        "backdrop": dict(GLASS_BACKDROP, colors=["#FFCDD2", "#FFE0B2", "#FFF9C4", "#C8E6C9", "#BBDEFB", "#E1BEE7"])}),
    ("MANDALAS", "Mandala: Deep sea", {"kind": "mandala", "seed": 79, "symmetry": 30, "rings": 14, "corners": False,
        "colors": ["#006064", "#00838F", "#26C6DA", "#80DEEA", "#5C6BC0", "#9FA8DA", "#FFD54F"],
        "backdrop": dict(GLASS_BACKDROP, colors=["#B2EBF2", "#B3E5FC", "#C5CAE9", "#E0F7FA"])}),
    ("MANDALAS", "Mandala: Autumn rose", {"kind": "mandala", "seed": 83, "symmetry": 32, "rings": 14, "corners": False,
        "colors": ["#BF360C", "#E64A19", "#FF8A65", "#FFB74D", "#FFE082", "#8D6E63", "#AED581"],
        "backdrop": dict(GLASS_BACKDROP, colors=["#FFE0B2", "#FFECB3", "#D7CCC8", "#F0F4C3"])}),
    ("MOSAICS", "Star tiles", {"kind": "mosaic", "emoji": "noto:glowing-star", "tile": "square", "cells": 10, "size": 0.8,
        "background": ["#E8EAF6", "#C5CAE9"]}),
]

# Rosettes: mandalas of true radial symmetry (every ring a multiple of the symmetry), in the dark
# look. (title, style, symmetry, rings, colours, background)
ROSETTES = [
    ("Lotus", "lotus", 8, 4, ["#E91E63", "#F48FB1", "#FFB300", "#7CB342", "#26A69A", "#5C6BC0"], "#FFF8E1"),
    ("Water lily", "lotus", 12, 5, ["#4FC3F7", "#0288D1", "#AED581", "#F06292", "#FFD54F", "#7E57C2"], "#E1F5FE"),
    ("Peony", "lotus", 16, 6, ["#AD1457", "#EC407A", "#FF8A65", "#FFCA28", "#66BB6A", "#8E24AA"], "#FCE4EC"),
    ("Chrysanthemum", "lotus", 24, 7, ["#F4511E", "#FFB300", "#FDD835", "#43A047", "#00897B", "#D81B60", "#3949AB"], "#FFFDE7"),
    ("Doily", "lace", 8, 4, ["#26A69A", "#80CBC4", "#FFB74D", "#E57373", "#9575CD", "#4DD0E1"], "#F3E5F5"),
    ("Snowflake lace", "lace", 12, 5, ["#1E88E5", "#64B5F6", "#7E57C2", "#B39DDB", "#26C6DA", "#EC407A"], "#E8EAF6"),
    ("Grandmother's lace", "lace", 18, 6, ["#8D6E63", "#D84315", "#FFA726", "#9CCC65", "#26A69A", "#5E35B1"], "#FFF3E0"),
    ("Filigree", "lace", 24, 7, ["#C62828", "#F9A825", "#2E7D32", "#1565C0", "#6A1B9A", "#EF6C00", "#00838F"], "#FFFDE7"),
    ("Compass rose", "star", 8, 4, ["#1565C0", "#42A5F5", "#FFCA28", "#E53935", "#43A047", "#8E24AA"], "#E3F2FD"),
    ("Sun star", "star", 12, 5, ["#FF6F00", "#FFCA28", "#E53935", "#8D6E63", "#7CB342", "#00ACC1"], "#FFF8E1"),
    ("Star burst", "star", 16, 6, ["#6A1B9A", "#AB47BC", "#EC407A", "#FFA726", "#26A69A", "#1E88E5"], "#EDE7F6"),
    ("Rose window", "window", 12, 5, ["#B71C1C", "#1565C0", "#F9A825", "#2E7D32", "#6A1B9A", "#00838F"], "#ECEFF1"),
    ("Cathedral window", "window", 16, 6, ["#0D47A1", "#C62828", "#FFB300", "#00695C", "#4A148C", "#EF6C00", "#558B2F"], "#E8EAF6"),
    ("Kaleidoscope", "window", 24, 7, ["#D81B60", "#FB8C00", "#FDD835", "#43A047", "#1E88E5", "#8E24AA", "#00ACC1"], "#FFFFFF"),
    ("Marigold", "lotus", 24, 7, ["#E65100", "#FB8C00", "#FFD54F", "#C0CA33", "#6D4C41", "#D81B60"], "#FFF3E0"),
    ("Frost", "star", 24, 7, ["#0277BD", "#4FC3F7", "#7986CB", "#26A69A", "#F06292", "#FFD54F"], "#E0F7FA"),
]

# Pictures of the dark look with no padding: a motif on a plain ground or on scenery (sky, hills,
# water, stars: a few dozen zones), and scenes of several motifs over a horizon, the nearer ones
# lower and larger. (category, title, motif, ground: a scene theme or a plain colour)
DARK_MOTIFS = [
    ("PEOPLE", "Painter", "noto:woman-artist", "#FFF3E0"), ("PEOPLE", "Dancer", "noto:woman-dancing", "#FCE4EC"),
    ("PEOPLE", "Yoga", "noto:person-in-lotus-position", "meadow"),
    ("SPACE", "Smiling sun", "noto:sun-with-face", "sky"),
    ("FANTASY", "Mermaid", "noto:mermaid", "reef"), ("FANTASY", "Fairy", "noto:fairy", "glade"),
    ("FANTASY", "Genie", "noto:genie", "dusk"), ("FANTASY", "Wizard", "noto:mage", "night"),
]
DARK_SCENES = [  # (category, title, theme, motifs)
    ("OCEAN", "Whale song", "sea", [("noto:spouting-whale", .36, .6, .42), ("fluent:tropical-fish", .8, .78, .16),
        ("noto:coral", .16, .82, .18), ("fluent:fish", .78, .46, .12)]),
    ("SPACE", "Night watch", "space", [("noto:telescope", .3, .7, .36), ("noto:ringed-planet", .74, .26, .28),
        ("noto:crescent-moon", .2, .18, .16), ("fluent:flying-saucer", .76, .66, .2)]),
    ("LANDSCAPES", "Fairground", "fields", [("noto:ferris-wheel", .3, .46, .4), ("noto:carousel-horse", .72, .72, .3),
        ("noto:roller-coaster", .76, .36, .26)]),
    ("PEOPLE", "Dance by the lake", "lake", [("noto:woman-dancing", .32, .66, .34), ("noto:man-dancing", .66, .68, .34)]),
    ("HOBBIES", "Concert in the park", "meadow", [("noto:guitar", .26, .64, .34), ("noto:saxophone", .5, .5, .28),
        ("fluent:trumpet", .76, .42, .24), ("noto:drum", .66, .76, .28)]),
    ("HOBBIES", "Knitting basket", "#FFF3E0", [("noto:yarn", .32, .66, .36), ("fluent:thread", .72, .7, .26),
        ("noto:teddy-bear", .64, .32, .3)]),
    ("HOBBIES", "Game table", "#E8F5E9", [("noto:bowling", .3, .66, .3), ("noto:puzzle-piece", .7, .7, .26),
        ("noto:yo-yo", .68, .32, .22), ("fluent:chess-pawn", .3, .28, .22)]),
]
DARK_MOSAICS = [  # (title, motif, tile, cells, background)
    ("Whale mosaic", "noto:whale", "hex", 30, ["#E1F5FE", "#B3E5FC"]),
    ("Fairy mosaic", "noto:fairy", "voronoi", 30, ["#F3E5F5", "#E1BEE7", "#FCE4EC"]),
    ("Guitar mosaic", "fluent:guitar", "square", 32, ["#FFF3E0", "#FFE0B2"]),
    ("Sun mosaic", "noto:sun-with-face", "hex", 28, ["#E3F2FD", "#BBDEFB"]),
    ("Otter mosaic", "fluent:otter", "voronoi", 34, ["#E0F2F1", "#B2DFDB", "#E8F5E9"]),
    ("Saxophone mosaic", "noto:saxophone", "square", 30, ["#EDE7F6", "#D1C4E9"]),
]

# Pictures that left the lists for better ones: their recipes stay, so their packages stay on the
# endpoint for the players who started them. (category, title)
DROPPED = {
    # mandalas on stained-glass padding; the rosettes took their place
    ("MANDALAS", "Mandala: Carnival"), ("MANDALAS", "Mandala: Deep sea"), ("MANDALAS", "Mandala: Autumn rose"),
}

PALETTES = {
    "ANIMALS": [["#E8F5E9", "#C8E6C9", "#DCEDC8"], ["#FFF8E1", "#FFECB3", "#FFE0B2"], ["#E0F2F1", "#B2DFDB", "#C8E6C9"]],
    "FLOWERS": [["#FCE4EC", "#F8BBD0", "#F3E5F5"], ["#F1F8E9", "#DCEDC8", "#FFF9C4"], ["#EDE7F6", "#D1C4E9", "#FCE4EC"]],
    "FOOD": [["#FFF3E0", "#FFE0B2", "#FFF8E1"], ["#FBE9E7", "#FFCCBC", "#FFF3E0"], ["#F9FBE7", "#F0F4C3", "#FFF9C4"]],
    "FANTASY": [["#EDE7F6", "#D1C4E9", "#E8EAF6"], ["#F3E5F5", "#E1BEE7", "#FCE4EC"], ["#E0F7FA", "#B2EBF2", "#E8EAF6"]],
    "BUILDINGS": [["#E3F2FD", "#BBDEFB", "#E8EAF6"], ["#ECEFF1", "#CFD8DC", "#E3F2FD"], ["#FFF8E1", "#FFECB3", "#E3F2FD"]],
    "VEHICLES": [["#E1F5FE", "#B3E5FC", "#E8EAF6"], ["#ECEFF1", "#CFD8DC", "#FFF3E0"], ["#E8F5E9", "#C8E6C9", "#E1F5FE"]],
    "PEOPLE": [["#FFF3E0", "#FFE0B2", "#FCE4EC"], ["#E8EAF6", "#C5CAE9", "#E1F5FE"], ["#F1F8E9", "#DCEDC8", "#FFF8E1"]],
    "HOLIDAYS": [["#FFEBEE", "#FFCDD2", "#E8F5E9"], ["#FFF8E1", "#FFE082", "#FFCCBC"], ["#E8F5E9", "#C8E6C9", "#FFEBEE"]],
    "LANDSCAPES": [["#E1F5FE", "#B3E5FC", "#E8F5E9"], ["#FFF3E0", "#FFE0B2", "#E1F5FE"]],
    "HOBBIES": [["#FFFDE7", "#FFF59D", "#E1F5FE"], ["#F3E5F5", "#E1BEE7", "#FFF3E0"], ["#E0F2F1", "#B2DFDB", "#FFFDE7"]],
    "OCEAN": [["#E1F5FE", "#B3E5FC", "#E0F7FA"]],
    "SPACE": [["#E8EAF6", "#C5CAE9", "#D1C4E9"]],
}

SCENE_BACKDROPS = {
    "fields": {"kind": "hills", "sky": ["#BBDEFB", "#CFE8FC", "#E3F2FD", "#F1F8FF"], "horizon": 0.5,
               "sun": {"x": 0.14, "y": 0.14, "r": 56, "color": "#FFD54F", "rays": 12, "rayColor": "#FFE082"},
               "clouds": [{"x": 0.5, "y": 0.14, "w": 200}, {"x": 0.82, "y": 0.24, "w": 150}],
               "hills": [{"y": 0.5, "amp": 30, "freq": 1.1, "color": "#C5E1A5", "color2": "#DCEDC8", "patches": 9, "slant": 90},
                         {"y": 0.64, "amp": 24, "freq": 1.5, "color": "#AED581", "color2": "#FFF59D", "patches": 7, "slant": -110},
                         {"y": 0.8, "amp": 18, "freq": 2.0, "color": "#9CCC65", "color2": "#C5E1A5", "patches": 6, "slant": 140}]},
    "meadow": {"kind": "hills", "sky": ["#B3E5FC", "#C7EDFD", "#DDF4FE", "#EEF9FF"], "horizon": 0.55,
               "sun": {"x": 0.84, "y": 0.13, "r": 60, "color": "#FFEE58", "rays": 14, "rayColor": "#FFF59D"},
               "clouds": [{"x": 0.26, "y": 0.16, "w": 210}],
               "hills": [{"y": 0.52, "amp": 36, "freq": 0.9, "color": "#A5D6A7"},
                         {"y": 0.66, "amp": 26, "freq": 1.6, "color": "#81C784", "color2": "#A5D6A7", "patches": 8, "slant": 60},
                         {"y": 0.82, "amp": 16, "freq": 2.4, "color": "#66BB6A", "color2": "#9CCC65", "patches": 10, "slant": -70}]},
    "autumn": {"kind": "hills", "sky": ["#FFE0B2", "#FFECB3", "#FFF3E0", "#FFF8E1"], "horizon": 0.5,
               "sun": {"x": 0.8, "y": 0.16, "r": 54, "color": "#FFB74D"},
               "hills": [{"y": 0.5, "amp": 34, "freq": 1.0, "color": "#FFCC80", "color2": "#FFE0B2", "patches": 8, "slant": 80},
                         {"y": 0.66, "amp": 24, "freq": 1.7, "color": "#BCAAA4", "color2": "#D7CCC8", "patches": 7, "slant": -90},
                         {"y": 0.8, "amp": 18, "freq": 2.3, "color": "#A1887F", "color2": "#FFAB91", "patches": 9, "slant": 120}]},
    "savanna": {"kind": "hills", "sky": ["#FFCC80", "#FFE0B2", "#FFECB3", "#FFF8E1"], "horizon": 0.55,
                "sun": {"x": 0.5, "y": 0.2, "r": 80, "color": "#FFA726", "rays": 16, "rayColor": "#FFCC80"},
                "hills": [{"y": 0.58, "amp": 16, "freq": 0.8, "color": "#DCE775", "color2": "#E6EE9C", "patches": 10, "slant": 70},
                          {"y": 0.74, "amp": 14, "freq": 1.4, "color": "#D4E157", "color2": "#FFF176", "patches": 8, "slant": -80},
                          {"y": 0.88, "amp": 10, "freq": 2.0, "color": "#C0CA33", "color2": "#DCE775", "patches": 12, "slant": 60}]},
    "snow": {"kind": "hills", "sky": ["#C5CAE9", "#D1D9F0", "#E3E8F7", "#F0F3FB"], "horizon": 0.5,
             "clouds": [{"x": 0.3, "y": 0.16, "w": 200}, {"x": 0.76, "y": 0.12, "w": 160}],
             "hills": [{"y": 0.52, "amp": 34, "freq": 1.0, "color": "#ECEFF1", "color2": "#E3F2FD", "patches": 6, "slant": 100},
                       {"y": 0.68, "amp": 24, "freq": 1.6, "color": "#FFFFFF", "color2": "#E1F5FE", "patches": 7, "slant": -100},
                       {"y": 0.84, "amp": 16, "freq": 2.2, "color": "#F5F5F5", "color2": "#E8EAF6", "patches": 8, "slant": 90}]},
    "lake": {"kind": "hills", "sky": ["#B3E5FC", "#C9EEFD", "#E1F5FE", "#F3FBFF"], "horizon": 0.5,
             "sun": {"x": 0.5, "y": 0.12, "r": 50, "color": "#FFF176"},
             "hills": [{"y": 0.56, "amp": 10, "freq": 0.6, "color": "#4FC3F7", "color2": "#81D4FA", "patches": 8, "slant": 0},
                       {"y": 0.7, "amp": 8, "freq": 1.4, "color": "#29B6F6", "color2": "#4FC3F7", "patches": 9, "slant": 0},
                       {"y": 0.86, "amp": 18, "freq": 2.0, "color": "#9CCC65", "color2": "#AED581", "patches": 8, "slant": 80}]},
    "jungle": {"kind": "hills", "sky": ["#C8E6C9", "#DCEDC8", "#E8F5E9", "#F1F8E9"], "horizon": 0.45,
               "sun": {"x": 0.52, "y": 0.14, "r": 50, "color": "#FFF59D"},
               "hills": [{"y": 0.46, "amp": 40, "freq": 1.8, "color": "#81C784", "color2": "#A5D6A7", "patches": 10, "slant": 50},
                         {"y": 0.62, "amp": 30, "freq": 2.4, "color": "#66BB6A", "color2": "#81C784", "patches": 9, "slant": -60},
                         {"y": 0.8, "amp": 22, "freq": 3.0, "color": "#4CAF50", "color2": "#8BC34A", "patches": 11, "slant": 70}]},
    "garden": {"kind": "hills", "sky": ["#F8BBD0", "#FAD2E0", "#FCE4EC", "#FFF0F5"], "horizon": 0.5,
               "sun": {"x": 0.16, "y": 0.14, "r": 52, "color": "#FFF59D", "rays": 10, "rayColor": "#FFF9C4"},
               "hills": [{"y": 0.56, "amp": 20, "freq": 1.2, "color": "#C5E1A5", "color2": "#DCEDC8", "patches": 10, "slant": 40},
                         {"y": 0.72, "amp": 16, "freq": 1.8, "color": "#AED581", "color2": "#F8BBD0", "patches": 9, "slant": -50},
                         {"y": 0.88, "amp": 10, "freq": 2.6, "color": "#8BC34A", "color2": "#C5E1A5", "patches": 12, "slant": 60}]},
    "glade": {"kind": "hills", "sky": ["#D1C4E9", "#DED3EF", "#EDE7F6", "#F6F2FB"], "horizon": 0.5,
              "sun": {"x": 0.84, "y": 0.14, "r": 46, "color": "#FFF9C4", "rays": 8, "rayColor": "#FFFDE7"},
              "hills": [{"y": 0.54, "amp": 30, "freq": 1.4, "color": "#B39DDB", "color2": "#C5E1A5", "patches": 8, "slant": 70},
                        {"y": 0.7, "amp": 22, "freq": 2.0, "color": "#A5D6A7", "color2": "#CE93D8", "patches": 9, "slant": -70},
                        {"y": 0.86, "amp": 14, "freq": 2.8, "color": "#81C784", "color2": "#B2DFDB", "patches": 11, "slant": 80}]},
    "sunset": {"kind": "hills", "sky": ["#FF8A65", "#FFAB91", "#FFCC80", "#FFE0B2", "#FFF3E0"], "horizon": 0.55,
               "sun": {"x": 0.5, "y": 0.5, "r": 90, "color": "#FFD54F"},
               "hills": [{"y": 0.56, "amp": 6, "freq": 3.0, "color": "#4FC3F7", "color2": "#81D4FA", "patches": 10, "slant": 0},
                         {"y": 0.7, "amp": 8, "freq": 2.6, "color": "#29B6F6", "color2": "#FFCC80", "patches": 9, "slant": 0},
                         {"y": 0.86, "amp": 10, "freq": 2.0, "color": "#FFE0B2", "color2": "#FFECB3", "patches": 8, "slant": 70}]},
    "beach": {"kind": "hills", "sky": ["#81D4FA", "#A6E0FB", "#C7EBFC", "#E1F5FE"], "horizon": 0.45,
              "sun": {"x": 0.84, "y": 0.12, "r": 56, "color": "#FFEE58", "rays": 12, "rayColor": "#FFF59D"},
              "hills": [{"y": 0.46, "amp": 8, "freq": 3.0, "color": "#4FC3F7", "color2": "#29B6F6", "patches": 12, "slant": 0},
                        {"y": 0.62, "amp": 10, "freq": 2.4, "color": "#81D4FA", "color2": "#B3E5FC", "patches": 10, "slant": 0},
                        {"y": 0.76, "amp": 14, "freq": 1.6, "color": "#FFE0B2", "color2": "#FFECB3", "patches": 9, "slant": 80}]},
    "sky": {"kind": "hills", "sky": ["#90CAF9", "#A8D5FA", "#BFE0FB", "#D6EBFD", "#EAF5FE"], "horizon": 0.7,
            "sun": {"x": 0.14, "y": 0.12, "r": 50, "color": "#FFEE58"},
            "clouds": [{"x": 0.56, "y": 0.14, "w": 220}, {"x": 0.2, "y": 0.46, "w": 170}, {"x": 0.64, "y": 0.52, "w": 140}],
            "hills": [{"y": 0.74, "amp": 14, "freq": 1.2, "color": "#C5E1A5", "color2": "#DCEDC8", "patches": 12, "slant": 90},
                      {"y": 0.88, "amp": 6, "freq": 0.6, "color": "#B0BEC5", "color2": "#CFD8DC", "patches": 10, "slant": 0}]},
    "street": {"kind": "hills", "sky": ["#BBDEFB", "#CBE5FC", "#DCEEFD", "#EDF6FE"], "horizon": 0.6,
               "clouds": [{"x": 0.3, "y": 0.12, "w": 180}, {"x": 0.76, "y": 0.1, "w": 150}],
               "hills": [{"y": 0.72, "amp": 0, "freq": 1, "amp2": 0, "color": "#CFD8DC", "color2": "#ECEFF1", "patches": 14, "slant": 0},
                         {"y": 0.78, "amp": 0, "freq": 1, "amp2": 0, "color": "#90A4AE", "color2": "#B0BEC5", "patches": 8, "slant": 60},
                         {"y": 0.94, "amp": 0, "freq": 1, "amp2": 0, "color": "#A5D6A7", "color2": "#C8E6C9", "patches": 12, "slant": 0}]},
    "pond": {"kind": "hills", "sky": ["#C8E6C9", "#D9EEDA", "#E8F5E9", "#F4FAF4"], "horizon": 0.45,
             "sun": {"x": 0.84, "y": 0.12, "r": 48, "color": "#FFF59D"},
             "hills": [{"y": 0.48, "amp": 26, "freq": 1.4, "color": "#A5D6A7", "color2": "#C5E1A5", "patches": 8, "slant": 60},
                       {"y": 0.62, "amp": 12, "freq": 2.0, "color": "#80DEEA", "color2": "#B2EBF2", "patches": 10, "slant": 0},
                       {"y": 0.8, "amp": 10, "freq": 2.6, "color": "#4DD0E1", "color2": "#80DEEA", "patches": 9, "slant": 0}]},
    "dusk": {"kind": "night", "sky": ["#311B92", "#4527A0", "#512DA8", "#5E35B1", "#673AB7"], "horizon": 1.0, "stars": 18,
             "starColor": "#FFF59D", "starsBottom": 0.5},
    "night": {"kind": "night", "sky": ["#1A237E", "#283593", "#303F9F", "#3949AB"], "horizon": 1.0, "stars": 24,
              "starColor": "#FFF59D", "starsBottom": 0.6},
    "space": {"kind": "night", "sky": ["#0D1B3E", "#14245A", "#1A2E6E", "#233A82"], "horizon": 1.0, "stars": 34,
              "starColor": "#FFF9C4", "starsBottom": 0.96},
    "sea": {"kind": "sea", "surface": 0.3, "sky": ["#B3E5FC", "#E1F5FE"], "weeds": 7, "bubbles": 12},
    "reef": {"kind": "sea", "surface": 0.0, "weeds": 9, "bubbles": 16, "water": ["#B2EBF2", "#80DEEA", "#4DD0E1", "#26C6DA", "#00BCD4"]},
    "table": {"kind": "checker", "cells": 12, "colors": ["#FFEBEE", "#FFCDD2"]},
    "picnic": {"kind": "checker", "cells": 14, "colors": ["#E3F2FD", "#FFFFFF", "#BBDEFB"]},
    "shop": {"kind": "stripes", "width": 70, "angle": 0, "colors": ["#FCE4EC", "#FFFFFF", "#F8BBD0"]},
    "party": {"kind": "rays", "count": 24, "colors": ["#FFF9C4", "#FFE0B2", "#F8BBD0"]},
    "stage": {"kind": "rays", "count": 20, "cy": 1.0, "colors": ["#E1BEE7", "#D1C4E9", "#F3E5F5"]},
}

# Motif backdrops by difficulty step: a calm one, a patterned one, a busy one.
def motif_backdrop(rng, cat, step):
    cols = rng.choice(PALETTES.get(cat, PALETTES["ANIMALS"]))
    if step == 0:
        return rng.choice([{"kind": "rays", "colors": cols[:2], "count": rng.choice([12, 16, 18])},
                           {"kind": "rings", "colors": cols[:2], "step": rng.choice([90, 110])},
                           {"kind": "stripes", "colors": cols[:2], "width": rng.choice([90, 120]), "angle": rng.choice([0, 45, -45])}])
    if step == 1:
        return rng.choice([{"kind": "dots", "colors": cols, "spacing": rng.choice([110, 130]), "radius": 28},
                           {"kind": "hex", "colors": cols, "size": rng.choice([55, 65]), "pattern": "random"},
                           {"kind": "checker", "colors": cols[:2], "cells": rng.choice([8, 10])},
                           {"kind": "waves", "colors": cols + [cols[1]], "bands": 7, "amp": 16, "freq": 2.2}])
    return rng.choice([{"kind": "rays", "colors": cols, "count": rng.choice([18, 24])},
                       {"kind": "rings", "colors": cols, "step": rng.choice([70, 80])},
                       {"kind": "stripes", "colors": cols, "width": rng.choice([80, 100]), "angle": rng.choice([30, -30])}])


# Facet nets by difficulty step: none for the easy third, a coarse one for the middle, a fine one
# for the hard third.
FACETS = [0, 10, 30]


def with_facets(rng, backdrop, step, scene=False):
    backdrop = collections.OrderedDict(backdrop)
    cells = FACETS[step]
    if cells:
        cells += rng.choice([-2, 0, 2])
        backdrop["facets"] = {"cells": cells}
    return backdrop


def restepped(cat, title, backdrop):
    """The backdrop of a picture RESTEP moves to another step; others keep the one given."""
    if (cat, title) not in RESTEP:
        return backdrop
    own = random.Random(title)
    step, cells = RESTEP[(cat, title)]
    return net(motif_backdrop(own, cat, step), cells)


def net(backdrop, cells):
    backdrop = collections.OrderedDict(backdrop)
    if cells:
        backdrop["facets"] = {"cells": cells}
    return backdrop


CATEGORIES = ["ANIMALS", "FLOWERS", "FANTASY", "LANDSCAPES", "FOOD", "BUILDINGS", "OCEAN", "VEHICLES", "PEOPLE",
              "HOLIDAYS", "HOBBIES", "SPACE", "MANDALAS", "MOSAICS"]
UNLOCK_DAYS = 90
BANNERS = ["ANIMALS", "FANTASY", "LANDSCAPES", "FOOD", "BUILDINGS", "OCEAN"]
PROMOTIONS = ["MANDALAS", "MOSAICS", "HOLIDAYS", "FLOWERS", "VEHICLES", "PEOPLE"]


def first_of_kind(ids, pictures, kinds):
    for i in ids:
        if pictures[i].get("kind") in kinds:
            return i
    return ids[0]


# The home screen's twelve pictures, chosen by hand: a banner for each of BANNERS (wide, so a whole
# scene where the category has a good one) and a promotion for each of PROMOTIONS.
HOME_BANNERS = {"ANIMALS": "v02294", "FANTASY": "v02383", "LANDSCAPES": "v02389", "FOOD": "v02306",
                "BUILDINGS": "v02309", "OCEAN": "v02387"}
HOME_PROMOTIONS = {"MANDALAS": "v02366", "MOSAICS": "v02398", "HOLIDAYS": "v02022", "FLOWERS": "v01889",
                   "VEHICLES": "v02046", "PEOPLE": "v02390"}


def home_art(lists, chosen, cats):
    for cat in cats:
        assert chosen[cat] in lists[cat], "%s is not a picture of %s" % (chosen[cat], cat)
    return [(cat, chosen[cat]) for cat in cats]


def banner_art(lists, pictures):
    return home_art(lists, HOME_BANNERS, BANNERS)


def promotion_art(lists, pictures):
    return home_art(lists, HOME_PROMOTIONS, PROMOTIONS)


def main():
    with open(ART, encoding="utf-8") as f:
        art = json.load(f, object_pairs_hook=collections.OrderedDict)
    with open(MANIFEST, encoding="utf-8") as f:
        manifest = json.load(f, object_pairs_hook=collections.OrderedDict)
    old = collections.OrderedDict((k, v) for k, v in art["pictures"].items() if int(k[1:]) < FIRST_NEW)
    pictures = collections.OrderedDict(old)
    rng = random.Random(20261225)
    placed = collections.defaultdict(list)  # category -> new level ids
    titles = {}
    clip_by_title = {t: p for cat in CLIPART.values() for t, p in cat}
    next_id = [FIRST_NEW]

    def add(cat, title, recipe):
        lid = "v%05d" % next_id[0]
        next_id[0] += 1
        recipe = collections.OrderedDict([("title", title)] + list(recipe.items()))
        pictures[lid] = recipe
        if (cat, title) not in DROPPED:
            placed[cat].append(lid)
        titles[lid] = title
        return lid

    for cat, pieces in CLIPART.items():
        for i, (title, path) in enumerate(pieces):
            if i % 4 == 3:
                continue  # kept in the curated table for scenes, not a picture of its own
            # The older pictures are the easy third; the new ones alternate middle and hard.
            step = 1 if i % 3 == 0 else 2
            r = collections.OrderedDict(kind="motif", emoji="clipart:" + path, size=0.84,
                                        backdrop=restepped(cat, title, with_facets(rng, motif_backdrop(rng, cat, step), step)))
            if step == 0 and i % 2 == 0:
                r["frame"] = {"color": rng.choice(["#90A4AE", "#A1887F", "#9FA8DA", "#80CBC4"]), "width": 30, "radius": 60}
            add(cat, title, r)
    for k, (cat, title, motif) in enumerate(EMOJI):
        if k % 3 == 2:
            continue
        step = 1 + k % 2
        add(cat, title, collections.OrderedDict(kind="motif", emoji=motif, size=0.74,
                                                backdrop=restepped(cat, title, with_facets(rng, motif_backdrop(rng, cat, step), step))))

    def scene_motifs(motifs):
        ms = []
        for name, x, y, size in motifs:
            if name.startswith("clipart:@"):
                name = "clipart:" + clip_by_title[name[len("clipart:@"):]]
            ms.append(collections.OrderedDict(emoji=name, x=x, y=y, size=round(min(0.6, size * 1.25), 3)))
        return ms
    for n, (cat, title, theme, motifs) in enumerate(SCENES):
        backdrop = with_facets(rng, SCENE_BACKDROPS[theme], 2 if n % 4 else 1)
        if (cat, title) in RESTEP:
            backdrop = net(SCENE_BACKDROPS[theme], RESTEP[(cat, title)][1])
        add(cat, title, collections.OrderedDict(kind="scene", seed=100 + n, backdrop=backdrop, motifs=scene_motifs(motifs)))
    for cat, title, recipe in GENERATED:
        add(cat, title, recipe)
    for cat, title, motif, step in EXTRA_MOTIFS:
        add(cat, title, collections.OrderedDict(kind="motif", emoji=motif, size=0.74,
                                                backdrop=with_facets(rng, motif_backdrop(rng, cat, step), step)))
    for n, (cat, title, theme, motifs, step) in enumerate(EXTRA_SCENES):
        add(cat, title, collections.OrderedDict(kind="scene", seed=100 + len(SCENES) + n,
                                                backdrop=with_facets(rng, SCENE_BACKDROPS[theme], step), motifs=scene_motifs(motifs)))
    for cat, title, recipe in EXTRA_GENERATED:
        add(cat, title, recipe)
    for n, (title, style, symmetry, rings, colours, background) in enumerate(ROSETTES):
        add("MANDALAS", "Mandala: " + title, collections.OrderedDict(
            kind="rosette", seed=200 + n, style=style, symmetry=symmetry, rings=rings, colors=colours,
            background=background, look="dark"))
    def ground(g):
        if g.startswith("#"):
            return collections.OrderedDict(kind="plain", color=g)
        return collections.OrderedDict(SCENE_BACKDROPS[g])
    for cat, title, motif, g in DARK_MOTIFS:
        scenery = not g.startswith("#")
        add(cat, title, collections.OrderedDict(kind="motif", emoji=motif, size=0.62 if scenery else 0.8,
                                                y=0.56 if scenery else 0.5, backdrop=ground(g), look="dark"))
    for n, (cat, title, theme, motifs) in enumerate(DARK_SCENES):
        add(cat, title, collections.OrderedDict(kind="scene", seed=300 + n, backdrop=ground(theme),
                                                motifs=scene_motifs(motifs), look="dark"))
    for title, motif, tile, cells, background in DARK_MOSAICS:
        add("MOSAICS", title, collections.OrderedDict(kind="mosaic", emoji=motif, tile=tile, cells=cells, size=0.84,
                                                      background=background, look="dark"))
    art["pictures"] = pictures

    # The curated pieces of every art set, as the build checks them.
    curated = collections.OrderedDict()
    def note(name):
        if ":" in name:
            s, n = name.split(":", 1)
            curated.setdefault(s, set()).add(n)
    for lid, r in pictures.items():
        if int(lid[1:]) < FIRST_NEW:
            continue
        if "emoji" in r:
            note(r["emoji"])
        for m in r.get("motifs", []):
            note(m["emoji"])
    manifest["curated"] = collections.OrderedDict((k, sorted(v)) for k, v in sorted(curated.items()))

    # Zone counts of a build, when one is at hand, order each chapter so easy and hard pictures
    # alternate; without them the older (easy) and newer pictures alternate.
    zones = {}
    stats_dir = os.environ.get("QUORVEL_STATS")
    if stats_dir:
        for lid in pictures:
            try:
                with open(os.path.join(stats_dir, lid + ".json")) as f:
                    zones[lid] = json.load(f)["zones"]
            except OSError:
                pass
    lists = collections.OrderedDict()
    for cat in CATEGORIES:
        old_ids = [e if isinstance(e, str) else e["n"] for e in manifest["lists"].get(cat, [])]
        old_ids = [i for i in old_ids if int(i[1:]) < FIRST_NEW]
        ids = old_ids + placed.get(cat, [])
        if len(zones) >= len(pictures) // 2:
            ids.sort(key=lambda i: (zones.get(i, 0), i))
            third = (len(ids) + 2) // 3
            # easy, hard (the hardest first, so a chapter's first rows show its richest picture), middle
            parts = [ids[:third], ids[2 * third:][::-1], ids[third:2 * third]]
            ids = [p[k] for k in range(third) for p in parts if k < len(p)]
        else:
            mixed = []
            new_ids = placed.get(cat, [])
            for k in range(max(len(old_ids), len(new_ids))):
                mixed += ([old_ids[k]] if k < len(old_ids) else []) + ([new_ids[k]] if k < len(new_ids) else [])
            ids = mixed
        lists[cat] = ids

    # A new picture every day for the first 90 days: the days go round the categories, each
    # taking its newest pictures from the end of its chapter.
    unlock = {}
    pools = {cat: [i for i in reversed(lists[cat]) if int(i[1:]) >= FIRST_NEW] for cat in CATEGORIES}
    day = 1
    while day <= UNLOCK_DAYS:
        progressed = False
        for cat in CATEGORIES:
            if day > UNLOCK_DAYS:
                break
            if pools[cat]:
                unlock[pools[cat].pop(0)] = day
                day += 1
                progressed = True
        if not progressed:
            break
    def entry(i):
        return collections.OrderedDict([("n", i), ("u", unlock[i])]) if i in unlock else i
    out = collections.OrderedDict((cat, [entry(i) for i in ids]) for cat, ids in lists.items())
    # The newest first: on day d the list opens with the picture of day d.
    latest = sorted(unlock, key=lambda i: -unlock[i])
    highlights = [i for cat in CATEGORIES for i in lists[cat][:2] if i not in unlock]
    out["latest"] = [entry(i) for i in latest] + highlights[:16]
    manifest["categories"] = CATEGORIES
    manifest["lists"] = out
    manifest["banners"] = [collections.OrderedDict([("n", "banner_" + cat.lower()), ("t", 2), ("p", cat), ("art", art_id)])
                           for cat, art_id in banner_art(lists, pictures)]
    manifest["promotions"] = [collections.OrderedDict([("n", cat), ("t", 1), ("art", art_id)])
                              for cat, art_id in promotion_art(lists, pictures)]
    with open(MANIFEST, "w", encoding="utf-8") as f:
        json.dump(manifest, f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open(ART, "w", encoding="utf-8") as f:
        json.dump(art, f, indent=1, ensure_ascii=False)
        f.write("\n")
    with open("/tmp/plan_placed.json", "w") as f:
        json.dump(placed, f)
    print(len(pictures), "pictures;", sum(len(v) for v in placed.values()), "new")


if __name__ == "__main__":
    main()
