#!/usr/bin/env python3
"""Writes the UI templates of assets/templates/ (JSON node trees for the engine's template factory).

The templates are data; this script is how they are authored, so that sizes and colours stay in one
place. Run it from anywhere: python3 tools/uitemplates/make_templates.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "templates")

# The one visual language: near-white ground, white cards, one accent.
INK = "#1E2233FF"
INK2 = "#6B7183FF"
ACCENT = "#6C5CE7FF"
ACCENT_SOFT = "#EEEBFFFF"
TRACK = "#E7E9F2FF"
WHITE = "#FFFFFFFF"
HEART = "#FF5C7AFF"
BACKDROP = "#14172666"
MASK = "#F6F7FB4D"

# Enumerations as the engine stores them.
ROUNDED, CIRCLE, RING = 0, 1, 2
UPPER_CENTER, MIDDLE_LEFT, MIDDLE_CENTER, MIDDLE_RIGHT = 1, 3, 4, 5
HORIZONTAL = 1
ELASTIC = 1
EXPAND = 1  # canvas scaler: a wider screen keeps the full design height
POPUP_NONE, POPUP_SCALE, POPUP_LEFT, POPUP_RIGHT = 0, 1, 2, 3


def node(name, rect=None, comps=None, children=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    if rect:
        n["rect"] = rect
    if comps:
        n["components"] = comps
    if children:
        n["children"] = children
    return n


def rect(amin=(0.5, 0.5), amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    return {"anchorMin": list(amin), "anchorMax": list(amax if amax else amin), "pivot": list(pivot),
            "pos": list(pos), "size": list(size)}


def full(pad=0):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-2 * pad, -2 * pad))


def shape(color=WHITE, kind=ROUNDED, radius=0, shadow=False, raycast=True, **kw):
    c = {"type": "Shape", "color": color, "kind": kind, "cornerRadius": radius}
    if shadow:
        c.update({"shadow": True, "shadowBlur": kw.pop("blur", 28), "shadowOffset": list(kw.pop("offset", (0, -6))),
                  "shadowColor": kw.pop("shadowColor", "#1E22331A")})
    if not raycast:
        c["raycastTarget"] = False
    c.update(kw)
    return c


def ring(color, thickness, fill=1.0, caps=True, raycast=False):
    return {"type": "Shape", "color": color, "kind": RING, "thickness": thickness, "startAngle": 90, "sweep": 360,
            "fillAmount": fill, "roundCaps": caps, "raycastTarget": raycast}


def text(txt="", size=34, color=INK, bold=False, align=MIDDLE_CENTER, key=None, wrap=True):
    comps = [{"type": "Text", "text": txt, "fontSize": size, "color": color, "bold": bold, "alignment": align,
              "wrap": wrap, "raycastTarget": False}]
    if key:
        comps.append({"type": "UILocale", "key": key})
    return comps


def icon(name, color=INK, secondary=None):
    c = {"type": "VectorIcon", "icon": name, "color": color}
    if secondary:
        c["secondaryColor"] = secondary
    return c


def button(pressed=0.94):
    return {"type": "Button", "pressedScale": pressed}


def round_button(name, r, icon_name, icon_color=INK, bg=WHITE, icon_size=None, extra=None, shadow=True):
    kids = [node("Icon", rect(size=(icon_size or r["size"][0] * 0.52, icon_size or r["size"][1] * 0.52)),
                 [icon(icon_name, icon_color)])]
    if extra:
        kids += extra
    return node(name, r, [shape(bg, CIRCLE, shadow=shadow, blur=24, offset=(0, -4)), button()], kids)


def pill_button(name, r, key, bg=ACCENT, fg=WHITE, size=36):
    return node(name, r, [shape(bg, ROUNDED, -1, shadow=bg == ACCENT, blur=24, offset=(0, -6),
                                shadowColor="#6C5CE740"), button()],
                [node("Label", full(), text(size=size, color=fg, bold=True, key=key))])


def infinity_badge(name):
    return node(name, rect((1, 1), pivot=(0.5, 0.5), pos=(-12, -12), size=(52, 32)),
                [shape(ACCENT, ROUNDED, -1, raycast=False, outlineWidth=3, outlineColor=WHITE)],
                [node("Mark", rect(size=(34, 34)), [icon("infinity", WHITE)])])


def wide_rect(amin, amax=None, pivot=(0.5, 0.5), pos=(0, 0), size=(100, 100)):
    """The node's rectangle on a window wider than a tablet held upright (landscape, maximised,
    full screen); phones and tablets keep the node's own."""
    return {"type": "WideRect", "anchorMin": list(amin), "anchorMax": list(amax if amax else amin),
            "pivot": list(pivot), "pos": list(pos), "size": list(size)}


WIDE_POPUP = 1280  # 640 dp: the widest a window or a bar gets on a wide window


def backdrop():
    return shape(BACKDROP, ROUNDED, 0)


# ---------------------------------------------------------------- palette cell

def sketch_cell():
    return node("SketchCell", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (120, 0)),
                [{"type": "SketchCellView", "cellIdentifier": "SketchCell", "button": "Container",
                  "container": "Container", "backgroundObj": "Container/Selected",
                  "progressBar": "Container/Progress", "sketchImage": "Container/Swatch",
                  "numText": "Container/Num", "checkObj": "Container/Check"}],
                [node("Container", rect(size=(112, 112)), [button(0.92)], [
                    node("Selected", rect(size=(112, 112)),
                         [shape(WHITE, CIRCLE, shadow=True, blur=20, offset=(0, -4), shadowColor="#1E223330")],
                         [node("Dot", rect((0.5, 0), pivot=(0.5, 0.5), pos=(0, -8), size=(12, 12)),
                               [shape(ACCENT, CIRCLE, raycast=False)])], active=False),
                    node("Track", rect(size=(100, 100)), [ring(TRACK, 7, raycast=True)]),
                    node("Progress", rect(size=(100, 100)), [ring(ACCENT, 7, fill=0)]),
                    node("Swatch", rect(size=(80, 80)), [shape(WHITE, CIRCLE)]),
                    node("Num", rect(size=(80, 80)), text("1", 32, bold=True)),
                    node("Check", rect(size=(46, 46)), [icon("check", WHITE)], active=False),
                ])])


# ---------------------------------------------------------------- paint screen controls

def paint_ui():
    top = node("TopBar", rect((0, 1), (1, 1), (0.5, 1), (0, -48), (0, 112)), None, [
        round_button("BackBtn", rect((0, 0.5), pivot=(0, 0.5), pos=(40, 0), size=(104, 104)), "back"),
        node("Progress", rect(size=(404, 104)), [shape(WHITE, ROUNDED, -1, shadow=True, blur=24, offset=(0, -4))], [
            node("ProgressRect", rect((0, 0.5), pivot=(0, 0.5), pos=(44, 0), size=(212, 18)),
                 [shape(TRACK, ROUNDED, -1, raycast=False)],
                 [node("ProgressBar", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                       [shape(ACCENT, ROUNDED, -1, raycast=False)])]),
            node("ProgressText", rect((1, 0.5), pivot=(1, 0.5), pos=(-40, 0), size=(110, 60)),
                 text("0%", 36, INK, True, MIDDLE_RIGHT, wrap=False)),
        ]),
        round_button("AutoBtn", rect((1, 0.5), pivot=(1, 0.5), pos=(-40, 0), size=(104, 104)), "autofill", ACCENT),
    ])
    tips = round_button("TipsBtn", rect((0, 0), pivot=(0, 0), pos=(50, 250), size=(100, 100)), "hint",
                        extra=[infinity_badge("Infinity")])
    fill = round_button("FillBtn", rect((1, 0), pivot=(1, 0), pos=(-50, 250), size=(100, 100)), "fill",
                        extra=[infinity_badge("Infinity")])
    play = node("PlayPanel", full(), None, [top, tips, fill], active=False)

    bottom = node("BottomBg", rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, 200)), None, [
        node("Band", rect((0, 0), (1, 1), (0.5, 0.5), (0, -24), (0, 48)),
             [shape(WHITE, ROUNDED, 40, shadow=True, blur=36, offset=(0, 4), shadowColor="#1E223314")])])

    sketch = node("Sketch", rect((0, 0), (1, 0), (0.5, 0), (0, 50), (0, 150)), [
        {"type": "ScrollRect", "horizontal": True, "vertical": False, "movementType": ELASTIC,
         "decelerationRate": 0.135},
        {"type": "RecycledScroller", "orientation": HORIZONTAL, "spacing": 0, "paddingStart": 24,
         "paddingEnd": 24, "lookAhead": 0},
        {"type": "SketchCellControl", "hScroller": "", "hScrollerTweenTime": 0.2, "cellViewPrefab": sketch_cell()},
    ])

    click = node("ClickAnim", rect(size=(168, 168)),
                 [{"type": "Image", "raycastTarget": False},
                  {"type": "UIFrameAnimation", "FPS": 30, "Loop": False, "AutoPlay": False}], active=False)

    action = lambda name, x, ic, key: node(name + "Col", rect((0.5, 1), pivot=(0.5, 1), pos=(x, 0), size=(180, 196)),
                                          None, [
        round_button(name, rect((0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(128, 128)), ic, ACCENT, ACCENT_SOFT,
                     icon_size=62, shadow=False),
        node("Label", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 0), size=(180, 48)), text(size=30, color=INK2, key=key)),
    ])
    ending = node("EndingPanel", full(), None, [
        node("EndingCard", rect((0, 0), (1, 0), (0.5, 0), (0, -48), (0, 700)),
             [shape(WHITE, ROUNDED, 56, shadow=True, blur=40, offset=(0, 6), shadowColor="#1E22331F")], [
            node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -64), size=(900, 72)),
                 text(size=52, bold=True, key="COMPLETE_TITLE")),
            node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -144), size=(900, 48)),
                 text(size=32, color=INK2, key="COMPLETE_DESC")),
            node("Actions", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -228), size=(720, 196)), None, [
                action("PlayBtn", -270, "replay", "REPLAY"),
                action("VideoBtn", -90, "video", "VIDEO"),
                action("ShareBtn", 90, "share", "SHARE"),
                action("SaveBtn", 270, "save", "SAVE"),
            ]),
            pill_button("ContinueBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 104), size=(720, 112)), "CONTINUE"),
        ]),
    ], active=False)

    quit_panel = node("QuitConfirmPanel", full(), [backdrop()], [
        node("QuitCard", rect(size=(880, 600)), [shape(WHITE, ROUNDED, 48, shadow=True, blur=40, offset=(0, -8))], [
            node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -64), size=(780, 64)),
                 text(size=46, bold=True, key="QUIT_TITLE")),
            node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -140), size=(760, 96)),
                 text(size=32, color=INK2, key="QUIT_DESC")),
            node("DislikeBtn", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -268), size=(720, 96)),
                 [shape("#FFFFFF00", ROUNDED, -1), button(0.96)], [
                node("DislikeImage", full(), [{"type": "UIOutline", "color": "#808080FF", "cornerRadius": -1,
                                                "width": 3, "raycastTarget": False}]),
                node("Heartbreak", rect((0, 0.5), pivot=(0, 0.5), pos=(36, 0), size=(56, 56)),
                     [icon("heartbreak", HEART, WHITE)]),
                node("DislikeText", rect((0, 0), (1, 1), (0.5, 0.5), (24, 0), (-160, 0)),
                     text(size=30, color="#808080FF")),
            ]),
            pill_button("QuitCancelBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(-196, 56), size=(360, 104)),
                        "KEEP_PAINTING", ACCENT_SOFT, ACCENT, 32),
            pill_button("QuitConfirmBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(196, 56), size=(360, 104)), "QUIT",
                        size=32),
        ]),
    ], active=False)

    pause = node("PausePanel", full(), [backdrop()], [
        node("PauseCard", rect(size=(800, 560)), [shape(WHITE, ROUNDED, 48, shadow=True, blur=40, offset=(0, -8))], [
            node("Badge", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -56), size=(136, 136)),
                 [shape(ACCENT_SOFT, CIRCLE, raycast=False)],
                 [node("Icon", rect(size=(68, 68)), [icon("play", ACCENT)])]),
            node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -220), size=(700, 64)),
                 text(size=48, bold=True, key="PAUSE_TITLE")),
            node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -292), size=(700, 56)),
                 text(size=32, color=INK2, key="PAUSE_DESC")),
            pill_button("ResumeBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 56), size=(560, 112)), "RESUME"),
        ]),
    ], active=False)

    loading = node("LoadingMask", full(), [shape(MASK, ROUNDED, 0), {"type": "LoadingMaskCtrl",
                                                                     "loadingImage": "LoadingMask/Spinner"}], [
        node("Card", rect(size=(168, 168)), [shape(WHITE, CIRCLE, shadow=True, blur=32, offset=(0, -6), raycast=False)]),
        node("Spinner", rect(size=(96, 96)), [{"type": "Shape", "color": ACCENT, "kind": RING, "thickness": 10,
                                               "startAngle": 90, "sweep": 270, "roundCaps": True,
                                               "raycastTarget": False}]),
    ])

    refs = {
        "touchArea": "TouchArea", "playPanel": "PlayPanel",
        "progressText": "PlayPanel/TopBar/Progress/ProgressText",
        "progressBar": "PlayPanel/TopBar/Progress/ProgressRect/ProgressBar",
        "progressRect": "PlayPanel/TopBar/Progress/ProgressRect",
        "tipsBtnObj": "PlayPanel/TipsBtn", "infinityGo": "PlayPanel/TipsBtn/Infinity",
        "fillBtnObj": "PlayPanel/FillBtn", "fillInfinity": "PlayPanel/FillBtn/Infinity",
        "sketchObj": "Sketch", "sketchCellControl": "Sketch", "bottomBgRect": "BottomBg",
        "clickAnimation": "ClickAnim", "autoBtn": "PlayPanel/TopBar/AutoBtn",
        "endingPanel": "EndingPanel", "endingCard": "EndingPanel/EndingCard",
        "shareBtn": "EndingPanel/EndingCard/Actions/ShareBtnCol/ShareBtn",
        "saveBtn": "EndingPanel/EndingCard/Actions/SaveBtnCol/SaveBtn",
        "playBtn": "EndingPanel/EndingCard/Actions/PlayBtnCol/PlayBtn",
        "videoBtn": "EndingPanel/EndingCard/Actions/VideoBtnCol/VideoBtn",
        "continueBtn": "EndingPanel/EndingCard/ContinueBtn",
        "loadingMask": "LoadingMask", "quitConfirmPanel": "QuitConfirmPanel", "quitCard": "QuitConfirmPanel/QuitCard",
        "dislikeBtn": "QuitConfirmPanel/QuitCard/DislikeBtn",
        "dislikeImage": "QuitConfirmPanel/QuitCard/DislikeBtn/DislikeImage",
        "dislikeBtnText": "QuitConfirmPanel/QuitCard/DislikeBtn/DislikeText",
        "heartbreak": "QuitConfirmPanel/QuitCard/DislikeBtn/Heartbreak",
        "quitConfirmBtn": "QuitConfirmPanel/QuitCard/QuitConfirmBtn",
        "quitCancelBtn": "QuitConfirmPanel/QuitCard/QuitCancelBtn",
        "pausePanel": "PausePanel", "pauseCard": "PausePanel/PauseCard",
        "resumeBtn": "PausePanel/PauseCard/ResumeBtn", "backBtn": "PlayPanel/TopBar/BackBtn",
    }
    ctrl = {"type": "PaintUICtrl"}
    ctrl.update(refs)
    return node("PaintUI", None, [{"type": "Canvas", "sortingOrder": 10}, {"type": "CanvasScaler", "screenMatchMode": EXPAND}, ctrl], [
        node("TouchArea", full()), bottom, sketch, play, click, ending, quit_panel, pause, loading])


# ---------------------------------------------------------------- windows of the factory

def card(name, size, children, radius=48):
    return node(name, rect(size=size), [shape(WHITE, ROUNDED, radius, shadow=True, blur=40, offset=(0, -8),
                                               shadowColor="#1E223326")], children)


def title(txt_key, y, width=760, size=46):
    return node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(width, 64)),
                text(size=size, bold=True, key=txt_key))


def body(key, y, width=740, height=96, name="Desc"):
    return node(name, rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(width, height)),
                text(size=32, color=INK2, key=key))


def badge(ic, y, color=ACCENT, bg=ACCENT_SOFT):
    return node("Badge", rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(128, 128)), [shape(bg, CIRCLE, raycast=False)],
                [node("Icon", rect(size=(64, 64)), [icon(ic, color)])])


def close_button(name="CloseBtn"):
    return round_button(name, rect((1, 1), pivot=(1, 1), pos=(-28, -28), size=(80, 80)), "close", INK2,
                        "#F1F2F7FF", icon_size=40, shadow=False)


def key_buttons(tree, path=""):
    """Paths of the window's main button (the first accent-coloured one: Return) and of its
    close or cancel button (Escape)."""
    found = {}
    here = (path + "/" if path else "") + tree["name"]
    types = {c.get("type"): c for c in tree.get("components") or []}
    if "Button" in types:
        if "defaultButton" not in found and types.get("Shape", {}).get("color") == ACCENT:
            found["defaultButton"] = here
        if tree["name"] in ("CloseBtn", "CancelBtn"):
            found["cancelButton"] = here
    for child in tree.get("children") or []:
        for k, v in key_buttons(child, here).items():
            found.setdefault(k, v)
    return found


def popup(name, comp, card_node, extra_root=None):
    c = {"popupType": POPUP_SCALE, "container": card_node["name"], "interval": 0.2}
    c.update(key_buttons(card_node))
    c.update(comp)
    comps = [backdrop(), c]
    return node(name, full(), comps, [card_node] + (extra_root or []))


def float_warning(name, begin, end, bottom=False):
    # A toast rides above the bottom bars, clear of the notices and cards in the middle.
    where = rect((0.5, 0), size=(600, 96)) if bottom else rect(size=(600, 96))
    return node(name, where, [
        shape("#1E2233EB", ROUNDED, -1),
        {"type": "UIFloatWarning", "text": "Label", "background": "", "beginY": begin, "endY": end,
         "isFade": True, "maxWidth": 960, "padding": 56}],
        [node("Label", full(), text("", 32, WHITE, wrap=False))])


def confirm_warning():
    return popup("ConfirmWarning", {"type": "UIConfirmWarning", "titleText": "Card/Title", "descText": "Card/Desc",
                                    "confirmBtn": "Card/ConfirmBtn", "cancelBtn": "Card/CancelBtn"},
                 card("Card", (840, 500), [
                     title(None, -64),
                     body(None, -144, height=140),
                     pill_button("CancelBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(-190, 56), size=(348, 104)),
                                 "CANCEL", ACCENT_SOFT, ACCENT, 32),
                     pill_button("ConfirmBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(190, 56), size=(348, 104)),
                                 "CONFIRM", size=32),
                 ]))


def dialog_warning():
    return popup("DialogWarning", {"type": "UIDialogWarningCtrl", "descText": "Card/Desc", "okBtn": "Card/OkBtn"},
                 card("Card", (820, 600), [
                     badge("alert", -56, "#F0883EFF", "#FFF1E5FF"),
                     title("WARNING_TITLE", -208),
                     body(None, -284, height=130),
                     pill_button("OkBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 56), size=(560, 104)), "OK"),
                 ]))


def first_level_notify():
    return popup("FirstLevelNotify", {"type": "FirstLevelNotify", "startBtn": "Card/StartBtn",
                                      "closeBtn": "Card/CloseBtn"},
                 card("Card", (860, 660), [
                     close_button(),
                     badge("sparkle", -64),
                     title("FIRST_LEVEL_TITLE", -220),
                     body("FIRST_LEVEL_DESC", -296, height=140),
                     pill_button("StartBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 56), size=(600, 112)), "START"),
                 ]))


def linked_body(y, width, height):
    # Rich text whose links open in the browser; the code fills it with the addresses.
    comps = text(size=32, color=INK2)
    comps[0].update({"richText": True, "raycastTarget": True, "linkColor": ACCENT})
    return node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, y), size=(width, height)),
                comps + [{"type": "UILinkOpener", "text": "Card/Desc"}])


def video_export():
    # Title, text and which buttons show are set by UIVideoExport for each state.
    return popup("VideoExport", {
        "type": "UIVideoExport", "titleText": "Card/Title", "descText": "Card/Desc",
        "progressRect": "Card/ProgressRect", "progressBar": "Card/ProgressRect/ProgressBar",
        "percentText": "Card/Percent", "cancelBtn": "Card/CancelBtn", "shareBtn": "Card/ShareBtn",
        "doneBtn": "Card/DoneBtn"},
        card("Card", (900, 700), [
            badge("video", -56),
            node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -204), size=(800, 64)), text(size=46, bold=True)),
            node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -276), size=(780, 96)), text(size=32, color=INK2)),
            node("ProgressRect", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -400), size=(640, 20)),
                 [shape(TRACK, ROUNDED, -1, raycast=False)],
                 [node("ProgressBar", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                       [shape(ACCENT, ROUNDED, -1, raycast=False)], active=False)]),
            node("Percent", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -432), size=(640, 48)),
                 text("0%", 30, INK2, True, wrap=False)),
            pill_button("CancelBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 64), size=(640, 112)), "CANCEL",
                        ACCENT_SOFT, ACCENT),
            dict(pill_button("ShareBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(-170, 64), size=(300, 112)), "SHARE"),
                 active=False),
            dict(pill_button("DoneBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(170, 64), size=(300, 112)), "CLOSE",
                             ACCENT_SOFT, ACCENT), active=False),
        ]))


def gdpr_warning():
    return node("GDPRWarning", full(), [backdrop(), {"type": "UIGDPRDialog", "okBtn": "Card/OkBtn",
                                                     "descText": "Card/Desc"}], [
        node("Card", rect((0, 0), (1, 0), (0.5, 0), (0, -48), (0, 760)),
             [shape(WHITE, ROUNDED, 56, shadow=True, blur=40, offset=(0, 6), shadowColor="#1E22331F"),
              wide_rect((0.5, 0), (0.5, 0), (0.5, 0), (0, -48), (WIDE_POPUP, 760))], [
            badge("alert", -56, ACCENT, ACCENT_SOFT),
            title("GDPR_TITLE", -204, 900),
            linked_body(-280, 900, 220),
            pill_button("OkBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 104), size=(640, 112)), "GOT_IT"),
        ])], active=False)


def notify_with_texture():
    def small(name, x, ic, key, y=0, w=180):
        return node(name + "Col", rect((0.5, 0), pivot=(0.5, 0), pos=(x, y), size=(w, 170)), None, [
            round_button(name, rect((0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(112, 112)), ic, ACCENT, ACCENT_SOFT,
                         icon_size=56, shadow=False),
            node("Label", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 0), size=(w, 44)), text(size=28, color=INK2, key=key)),
        ])
    progress_panel = node("InProcessPanel", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 48), size=(760, 320)), None, [
        small("RepaintBtn", -220, "replay", "BTN_REPAINT", 152),
        small("DeleteBtn", 0, "trash", "BTN_DELETE", 152),
        small("PrintBtn", 220, "print", "PRINT", 152),
        pill_button("ContinueBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(640, 112)), "CONTINUE"),
    ])
    finish_panel = node("FinishPanel", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 48), size=(840, 320)), None, [
        small("ShareBtn", -350, "share", "SHARE", 80, 140),
        node("SaveBtnCol", rect((0.5, 0), pivot=(0.5, 0), pos=(-210, 80), size=(140, 170)), None, [
            round_button("SaveBtn", rect((0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(112, 112)), "save", ACCENT,
                         ACCENT_SOFT, icon_size=56, shadow=False),
            node("Label", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 0), size=(140, 44)), text(size=28, color=INK2)),
        ]),
        small("VideoBtn", -70, "video", "VIDEO", 80, 140),
        small("PrintBtn", 70, "print", "PRINT", 80, 140),
        small("RepaintBtn", 210, "replay", "BTN_REPAINT", 80, 140),
        small("DeleteBtn", 350, "trash", "BTN_DELETE", 80, 140),
        # A picture of the player's own not finished yet: its actions above the way back to it
        # (the code lays the shown columns out in a row).
        dict(pill_button("ContinueBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(640, 112)), "CONTINUE"),
             active=False),
    ], active=False)
    return popup("NotifyWithTexture", {
        "type": "UINotifyWithTexture", "closeBtn": "Card/CloseBtn", "previewImage": "Card/Frame/Preview",
        "inProcessNotifyPanel": "Card/InProcessPanel", "finishNotifyPanel": "Card/FinishPanel",
        "shareBtn": "Card/FinishPanel/ShareBtnCol/ShareBtn", "saveBtn": "Card/FinishPanel/SaveBtnCol/SaveBtn",
        "saveImage": "Card/FinishPanel/SaveBtnCol/SaveBtn/Icon", "saveText": "Card/FinishPanel/SaveBtnCol/Label",
        "continueBtns": ["Card/InProcessPanel/ContinueBtn", "Card/FinishPanel/ContinueBtn"],
        "repaintBtns": ["Card/InProcessPanel/RepaintBtnCol/RepaintBtn", "Card/FinishPanel/RepaintBtnCol/RepaintBtn"],
        "deleteBtns": ["Card/InProcessPanel/DeleteBtnCol/DeleteBtn", "Card/FinishPanel/DeleteBtnCol/DeleteBtn"],
        "videoBtn": "Card/FinishPanel/VideoBtnCol/VideoBtn",
        "printBtns": ["Card/InProcessPanel/PrintBtnCol/PrintBtn", "Card/FinishPanel/PrintBtnCol/PrintBtn"]},
        card("Card", (900, 1240), [
            close_button(),
            node("Frame", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -120), size=(740, 740)),
                 [shape("#F1F2F7FF", ROUNDED, 32, raycast=False)],
                 [node("Preview", rect(size=(700, 700)), [{"type": "RawImage", "raycastTarget": False}])]),
            progress_panel, finish_panel,
        ]))


def side_float_notify():
    # Parked just off the right edge; it slides in by 700 when its work's thumbnail is there.
    return node("SideFloatNotify", rect((1, 0.72), pivot=(0, 0.5), pos=(0, 0), size=(660, 232)),
                [shape(WHITE, ROUNDED, 40, shadow=True, blur=36, offset=(0, -8), shadowColor="#1E223326"), button(0.98),
                 {"type": "UISideFloatNotify", "closeBtn": "CloseBtn", "imageBtn": "", "previewImage": "Frame/Preview",
                  "level": ""}], [
        node("Frame", rect((0, 0.5), pivot=(0, 0.5), pos=(20, 0), size=(192, 192)),
             [shape("#F1F2F7FF", ROUNDED, 28, raycast=False)],
             [node("Preview", rect(size=(176, 176)), [{"type": "RawImage", "raycastTarget": False}], active=False)]),
        node("Title", rect((0, 0.5), (1, 0.5), (0, 0.5), (240, 34), (-340, 100)),
             text(size=34, bold=True, align=MIDDLE_LEFT, key="SIDE_NOTIFY_TITLE")),
        node("Go", rect((0, 0.5), pivot=(0, 0.5), pos=(240, -52), size=(300, 56)), None, [
            node("Label", rect((0, 0), (1, 1), (0, 0.5), (0, 0), (-56, 0)),
                 text(size=30, color=ACCENT, bold=True, align=MIDDLE_LEFT, key="CONTINUE")),
            node("Chevron", rect((1, 0.5), pivot=(1, 0.5), pos=(0, 0), size=(40, 40)), [icon("chevron", ACCENT)]),
        ]),
        round_button("CloseBtn", rect((1, 1), pivot=(1, 1), pos=(-16, -16), size=(64, 64)), "close", INK2,
                     "#F1F2F7FF", icon_size=30, shadow=False),
    ])


def winfx():
    return node("WinFx", rect(size=(5, 8)), [{"type": "UIParticleBurst", "bursts": 5, "sparksPerBurst": 56,
                                             "burstInterval": 0.3, "burstSpread": 1.0, "sparkSpeed": 1.25,
                                             "sparkLife": 1.3, "sparkSize": 0.022, "confetti": 80,
                                             "confettiTop": 1.0, "confettiSize": 0.03, "gravity": 1.1}])


THEMES = ["#00AE71FF", "#646464FF", "#7096CEFF", "#DD577FFF", "#FFA600FF"]  # each theme's first colour


def toggle(name, y, ic, key):
    track = lambda n, on: node(n, rect((1, 0.5), pivot=(1, 0.5), pos=(-40, 0), size=(104, 60)),
                               [shape(ACCENT if on else TRACK, ROUNDED, -1, raycast=False)],
                               [node("Knob", rect((1 if on else 0, 0.5), pivot=(0.5, 0.5), pos=(-30 if on else 30, 0),
                                                  size=(48, 48)),
                                     [shape(WHITE, CIRCLE, shadow=True, blur=8, offset=(0, -2), raycast=False)])],
                               active=on)
    return node(name, rect((0, 1), (1, 1), (0.5, 1), (0, y), (-80, 112)), [shape("#F6F7FBFF", ROUNDED, 28), button(0.98)], [
        node("Icon", rect((0, 0.5), pivot=(0, 0.5), pos=(36, 0), size=(52, 52)), [icon(ic, ACCENT)]),
        node("Label", rect((0, 0), (1, 1), (0, 0.5), (112, 0), (-260, 0)),
             text(size=34, color=INK, align=MIDDLE_LEFT, key=key)),
        track("On", True), track("Off", False),
    ])


def link_row(name, y, ic, key):
    return node(name, rect((0, 1), (1, 1), (0.5, 1), (0, y), (-80, 96)), [shape("#FFFFFF00", ROUNDED, 24), button(0.98)], [
        node("Icon", rect((0, 0.5), pivot=(0, 0.5), pos=(36, 0), size=(48, 48)), [icon(ic, INK2)]),
        node("Label", rect((0, 0), (1, 1), (0, 0.5), (112, 0), (-200, 0)),
             text(size=32, color=INK, align=MIDDLE_LEFT, key=key)),
        node("Chevron", rect((1, 0.5), pivot=(1, 0.5), pos=(-28, 0), size=(40, 40)), [icon("chevron", INK2)]),
    ])


def about_row(y):
    row = link_row("AboutBtn", y, "palette", "ABOUT_TITLE")
    row["components"].append({"type": "UIAboutButton"})
    return row


def about_window():
    return popup("AboutWindow", {"type": "UIAboutWindow", "closeBtn": "Card/CloseBtn"}, card("Card", (920, 1120), [
        close_button(),
        node("Title", rect((0, 1), (1, 1), (0.5, 1), (0, -48), (-96, 72)),
             text(size=46, bold=True, align=MIDDLE_LEFT, key="ABOUT_TITLE")),
        node("Text", rect((0, 0), (1, 1), (0.5, 0.5), (0, -40), (-112, -248)),
             text(size=28, color=INK, align=0, key="ABOUT_TEXT")),  # upper left: a page of text
    ]))


def option_window():
    cells = []
    for i, colour in enumerate(THEMES):
        cells.append(node("Theme%d" % i, rect((0.5, 0.5), pivot=(0.5, 0.5), pos=(-320 + 160 * i, 0), size=(112, 112)),
                          [shape(colour, CIRCLE), button(0.92),
                           {"type": "UIMultiSelectorCell", "btn": "", "checkMark": "Check", "index": i,
                            "owner": "Card/Highlight/Themes"}],
                          [node("Check", rect(size=(56, 56)), [icon("check", WHITE)], active=False)]))
    # Cell references are relative to the window's root.
    for c in cells:
        c["components"][2]["btn"] = "Card/Highlight/Themes/" + c["name"]
        c["components"][2]["checkMark"] = "Card/Highlight/Themes/" + c["name"] + "/Check"
    highlight = node("Highlight", rect((0, 1), (1, 1), (0.5, 1), (0, -540), (-80, 220)), None, [
        node("Label", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (-72, 56)),
             text(size=32, color=INK2, align=MIDDLE_LEFT, key="HIGHLIGHT")),
        node("Themes", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 8), size=(800, 128)),
             [{"type": "UIHighlightSelector", "childs": ["Card/Highlight/Themes/" + c["name"] for c in cells]}], cells),
    ])
    rows = [
        link_row("RateBtn", -780, "star_outline", "RATE_US"),
        link_row("FeedbackBtn", -880, "mail", "FEEDBACK"),
        link_row("ClearBtn", -980, "trash", "BTN_CLEAR_CACHE"),
        link_row("TermBtn", -1080, "document", "TERMS_OF_SERVICE"),
        link_row("PolicyBtn", -1180, "shield", "PRIVACY_POLICY"),
        about_row(-1280),
    ]
    refs = {"type": "UIOptionWindow", "closeBtn": "Card/CloseBtn",
            "soundBtn": "Card/Sound", "soundOn": "Card/Sound/On", "soundOff": "Card/Sound/Off",
            "vibrationBtn": "Card/Vibration", "vibrationOn": "Card/Vibration/On", "vibrationOff": "Card/Vibration/Off",
            "fillAnimBtn": "Card/FillAnim", "fillAnimOn": "Card/FillAnim/On", "fillAnimOff": "Card/FillAnim/Off",
            "rateBtn": "Card/RateBtn", "clearBtn": "Card/ClearBtn", "termBtn": "Card/TermBtn",
            "policyBtn": "Card/PolicyBtn", "feedbackBtn": "Card/FeedbackBtn",
            "highlightSelector": "Card/Highlight/Themes", "verText": "Card/Version", "progressMask": "Card/ProgressMask"}
    # One row more than the rows above the help line: the about row.
    return popup("OptionWindow", refs, card("Card", (920, 1580), [
        close_button(),
        node("Title", rect((0, 1), (1, 1), (0.5, 1), (0, -48), (-96, 72)),
             text(size=50, bold=True, align=MIDDLE_LEFT, key="OPTIONS")),
        toggle("Sound", -160, "sound", "SOUND"),
        toggle("Vibration", -288, "vibration", "VIBRATION"),
        toggle("FillAnim", -416, "palette", "FILL_ANIMATION"),
        highlight,
    ] + rows + [
        # The keyboard and mouse controls of a desktop, on one help line.
        node("KeysHelp", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 84), size=(840, 84)),
             text(size=28, color=INK2, key="KEYS_HELP")),
        node("Version", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 36), size=(600, 44)), text("Version", 28, INK2)),
        node("ProgressMask", full(), [shape("#FFFFFFCC", ROUNDED, 48)], [
            node("Spinner", rect(size=(96, 96)), [{"type": "Shape", "color": ACCENT, "kind": RING, "thickness": 10,
                                                   "startAngle": 90, "sweep": 270, "roundCaps": True,
                                                   "raycastTarget": False}, {"type": "UIRotation"}])], active=False),
    ]))


def rate_dialog():
    stars = []
    for i in range(5):
        n = "Star%d" % (i + 1)
        stars.append(node(n, rect(pos=(-240 + 120 * i, 0), size=(104, 104)),
                          [shape("#FFFFFF00", CIRCLE), button(0.9),
                           {"type": "UISelectable", "selectImage": "Card/Stars/%s/On" % n,
                            "unselectImage": "Card/Stars/%s/Off" % n}],
                          [node("On", full(), [icon("star", "#FFC43DFF")], active=False),
                           node("Off", full(), [icon("star_outline", "#C9CCD8FF")])]))
    return popup("RateDialog", {"type": "UIRateDialog", "closeBtn": "Card/CloseBtn",
                                "starBtns": ["Card/Stars/Star%d" % (i + 1) for i in range(5)],
                                "submitBtn": "Card/SubmitBtn", "descText": "Card/Desc", "firstText": "Card/First",
                                "emojiImage": "Card/Emoji"},
                 card("Card", (860, 820), [
                     close_button(),
                     node("Emoji", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -64), size=(200, 200)),
                          [{"type": "Image", "preserveAspect": True, "raycastTarget": False}], active=False),
                     node("First", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -96), size=(740, 140)),
                          text(size=44, bold=True)),
                     node("Stars", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -300), size=(640, 120)), None, stars),
                     node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -440), size=(740, 110)),
                          text(size=32, color=INK2)),
                     pill_button("SubmitBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 56), size=(560, 112)), "SUBMIT"),
                 ]))


def launch_scene():
    """The launch screen: the logo on the quiet ground, a spinner while the data loads, the version."""
    ground = "#F6F7FBFF"
    blobs = [node("GlowTop", rect((1, 1), pivot=(0.5, 0.5), pos=(-120, -160), size=(720, 720)),
                  [shape("#EEEBFF99", CIRCLE, raycast=False)]),
             node("GlowBottom", rect((0, 0), pivot=(0.5, 0.5), pos=(90, 260), size=(560, 560)),
                  [shape("#EEEBFF80", CIRCLE, raycast=False)])]
    # The mark: a violet tile holding a palette, with a numbered dot, as on a picture to colour.
    logo = node("Logo", rect(pos=(0, 210), size=(320, 320)),
                [shape(ACCENT, ROUNDED, 92, shadow=True, blur=48, offset=(0, -14), shadowColor="#6C5CE759",
                       raycast=False)],
                [node("Palette", rect(pos=(-6, 4), size=(196, 196)), [icon("palette", WHITE)]),
                 node("Badge", rect((1, 0), pivot=(0.5, 0.5), pos=(-58, 58), size=(92, 92)),
                      [shape(WHITE, CIRCLE, raycast=False, outlineWidth=6, outlineColor=ACCENT)],
                      [node("Num", full(), text("1", 50, ACCENT, bold=True, wrap=False))])])
    title = node("Title", rect(pos=(0, -20), size=(900, 130)), text("Quorvel", 104, INK, bold=True, wrap=False))
    spinner = node("Spinner", rect((0.5, 0), pivot=(0.5, 0.5), pos=(0, 420), size=(92, 92)), None, [
        node("Track", full(), [ring(TRACK, 10)]),
        node("Arc", full(), [{"type": "Shape", "color": ACCENT, "kind": RING, "thickness": 10, "startAngle": 90,
                              "sweep": 100, "roundCaps": True, "raycastTarget": False}, {"type": "UIRotation"}]),
    ])
    version = node("Version", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 96), size=(800, 48)), text("", 28, INK2))
    return node("LaunchScene", full(), [shape(ground, ROUNDED, 0, raycast=False)],
                blobs + [logo, title, spinner, version])


# ---------------------------------------------------------------- gallery

GROUND = "#F6F7FBFF"
SUCCESS = "#1FB57AFF"
TAB_BAR = 176   # height of the bottom tab bar
HEADER = 176    # title area of a panel
VERTICAL = 0
# On a wide window the tabs stand in a rail along the left edge, as tall as on the bottom bar.
RAIL = 208
RAIL_TOP = 24


def panel_area():
    """A panel's place on a wide window: right of the rail, down to the window's bottom edge (its
    own lists stop a tab bar's height above its bottom, where the bar is on phones)."""
    return wide_rect((0, 0), (1, 1), (0.5, 0.5), (RAIL / 2, -TAB_BAR / 2), (-RAIL, TAB_BAR))


def tab(name, x0, x1, ic, key, index):
    def face(n, colour, bold, pill):
        kids = []
        if pill:
            kids.append(node("Pill", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -22), size=(128, 72)),
                             [shape(ACCENT_SOFT, ROUNDED, -1, raycast=False)]))
        kids += [
            node("Icon", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -30), size=(56, 56)), [icon(ic, colour)]),
            node("Label", rect((0, 0), (1, 0), (0.5, 0), (0, 26), (0, 44)), text(size=28, color=colour, bold=bold, key=key)),
        ]
        return node(n, full(), None, kids, active=pill)
    return node(name, rect((x0, 0), (x1, 1), (0.5, 0.5), (0, 0), (0, 0)),
                [shape("#FFFFFF00", ROUNDED, 0), button(0.95),
                 wide_rect((0, 1), (1, 1), (0.5, 1), (0, -RAIL_TOP - TAB_BAR * index), (0, TAB_BAR)),
                 {"type": "UISelectable", "selectImage": "GalleryCanvas/TabBar/%s/On" % name,
                  "unselectImage": "GalleryCanvas/TabBar/%s/Off" % name}],
                [face("On", ACCENT, True, True), face("Off", INK2, False, False)])


def gallery_scene():
    bar = node("TabBar", rect((0, 0), (1, 0), (0.5, 0), (0, 0), (0, TAB_BAR)),
               [shape(WHITE, ROUNDED, 0, shadow=True, blur=32, offset=(0, 4), shadowColor="#1E223314"),
                wide_rect((0, 0), (0, 1), (0, 0.5), (0, 0), (RAIL, 0))], [
        tab("HomeTab", 0, 1 / 3, "home", "HOME", 0),
        tab("LibraryTab", 1 / 3, 2 / 3, "grid", "LIBRARY", 1),
        tab("WorksTab", 2 / 3, 1, "palette", "WORKS", 2),
    ])
    return node("GalleryScene", None, [
        {"type": "Canvas", "sortingOrder": 0}, {"type": "CanvasScaler", "physicalWhenWide": True},
        {"type": "GalleryFlowCtrl", "galleryCanvas": "GalleryCanvas",
         "librarySelector": "GalleryCanvas/TabBar/LibraryTab", "dailySelector": "GalleryCanvas/TabBar/HomeTab",
         "worksSelector": "GalleryCanvas/TabBar/WorksTab"}], [
        node("GalleryCanvas", full(), [shape(GROUND, ROUNDED, 0, raycast=False)], [bar]),
    ])


def panel_header(key):
    return node("Header", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, HEADER)), None, [
        node("Title", rect((0, 0), (1, 0), (0, 0), (56, 24), (-112, 80)),
             text(size=56, bold=True, align=MIDDLE_LEFT, key=key, wrap=False)),
    ])


def picture_cell(name, x, side, small, cell_type="LevelSingleCell"):
    p = name + "/Content/"
    radius = 28 if small else 36
    inset = 10 if small else 12
    heart = 64 if small else 80
    mark = 52 if small else 64
    margin = 20 if small else 26
    badge = cell_type == "LevelSingleCell"  # the works grid has no "new" badge
    comps = [{"type": cell_type, "content": name + "/Content", "previewImage": p + "Preview",
              "loadingImage": p + "Loading", "finishImage": p + "Finished", "favImage": p + "Heart/Icon",
              "progressImage": p + "Progress/Fill", "progressBack": p + "Progress", "favBtn": p + "Heart",
              "button": p + "Card"}]
    if badge:
        comps[0]["tagImage"] = p + "New"
    card_ = node("Card", full(), [shape(WHITE, ROUNDED, radius + inset, shadow=True, blur=30, offset=(0, -8),
                                        shadowColor="#1E22331C"), button(0.97)])
    loading = node("Loading", full(inset), [shape("#EEF0F6FF", ROUNDED, radius, raycast=False)], [
        node("Icon", rect(size=(side * 0.22, side * 0.22)), [dict(icon("palette", "#C5C9D6FF"))]),
    ])
    preview = node("Preview", full(inset), [{"type": "RawImage", "cornerRadius": radius, "raycastTarget": False}],
                   active=False)
    new = node("New", rect((0, 1), pivot=(0, 1), pos=(margin, -margin), size=(88 if small else 100, 42 if small else 48)),
               [shape(ACCENT, ROUNDED, -1, raycast=False)],
               [node("Label", full(), text(size=22 if small else 26, color=WHITE, bold=True, key="NEW", wrap=False))],
               active=False)
    finished = node("Finished", rect((1, 1), pivot=(1, 1), pos=(-margin, -margin), size=(mark, mark)),
                    [shape(SUCCESS, CIRCLE, raycast=False, outlineWidth=4, outlineColor=WHITE)],
                    [node("Icon", rect(size=(mark * 0.55, mark * 0.55)), [icon("check", WHITE)])], active=False)
    progress = node("Progress", rect((0, 0), (1, 0), (0, 0), (margin + 4, margin + heart * 0.5 - 7),
                                     (-(2 * margin + heart + 24), 14)),
                    [shape("#FFFFFFE6", ROUNDED, -1, raycast=False, outlineWidth=2, outlineColor="#1E22331A")], [
        node("Fill", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)), [shape(ACCENT, ROUNDED, -1, raycast=False)]),
    ], active=False)
    heart_btn = node("Heart", rect((1, 0), pivot=(1, 0), pos=(-margin + 6, margin - 6), size=(heart, heart)),
                     [shape(WHITE, CIRCLE, shadow=True, blur=16, offset=(0, -3), shadowColor="#1E223326"), button(0.88)],
                     [node("Icon", rect(size=(heart * 0.56, heart * 0.56)), [{"type": "RawImage", "raycastTarget": False}])],
                     active=False)
    extra = []
    if cell_type == "WorksLevelSingleCell":
        # The first cell of the in-progress tab: a new picture from a photo.
        comps[0]["addImage"] = p + "Add"
        plus = side * 0.3
        extra.append(node("Add", full(inset), [shape(ACCENT_SOFT, ROUNDED, radius, raycast=False)], [
            node("Badge", rect(pos=(0, side * 0.08), size=(plus, plus)), [shape(ACCENT, CIRCLE, raycast=False)],
                 [node("Icon", rect(size=(plus * 0.5, plus * 0.5)), [icon("plus", WHITE)])]),
            node("Label", rect((0, 0), (1, 0), (0.5, 0), (0, side * 0.1), (-24, 48 if small else 56)),
                 text(size=26 if small else 32, color=ACCENT, bold=True, key="IMPORT_TITLE", wrap=False)),
        ], active=False))
    content = node("Content", full(), None, [card_, loading, preview] + ([new] if badge else []) +
                   [finished, progress, heart_btn] + extra)
    # Placed by its share of the row's width, so a wider (tablet) canvas spreads the cells evenly.
    return node(name, rect((x / 1080, 0.5), pivot=(0.5, 0.5), pos=(0, 0), size=(side, side)), comps, [content])


def level_row(three, kind=""):
    # kind "": the catalogue grids; "Works": the works panel's grid, the same rows and cells.
    view = kind + ("LevelCellThreeView" if three else "LevelCellView")
    if three:
        side, xs, names = 296, (190, 540, 890), ("Left", "Mid", "Right")
        ctrl = {"type": view, "cellIdentifier": kind + "Row3", "leftCell": "Left", "midCell": "Mid",
                "rightCell": "Right"}
    else:
        side, xs, names = 452, (286, 794), ("Left", "Right")
        ctrl = {"type": view, "cellIdentifier": kind + "Row2", "leftCell": "Left", "rightCell": "Right"}

    cells = []
    for n, x in zip(names, xs):
        c = picture_cell(n, x, side, three, kind + "LevelSingleCell")
        # References inside a row start at the row.
        cells.append(c)
    return node(view, rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 480)), [ctrl], cells)


WIDE_COLUMNS = 12  # most cells a row of a wide window holds; the row places and shows what fits


def level_wide_row(kind=""):
    # The rows of a wide window: the cells are placed by the row (columns from the list's width).
    view = kind + "LevelCellWideView"
    # The first cell keeps the name of a phone row's first, so a path to a row's first picture
    # serves every layout.
    names = ["Left"] + ["Cell%d" % i for i in range(1, WIDE_COLUMNS)]
    cells = [picture_cell(n, 540, 452, False, kind + "LevelSingleCell") for n in names]
    for c in cells:
        c["rect"] = rect((0, 0.5), pivot=(0.5, 0.5), pos=(0, 0), size=(452, 452))
    ctrl = {"type": view, "cellIdentifier": kind + "RowWide", "cells": names}
    return node(view, rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 480)), [ctrl], cells)


def loading_cell():
    return node("LoadingCellView", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 500)),
                [{"type": "RecycledCellView", "cellIdentifier": "Loading"}], [
        node("Spinner", rect(pos=(0, 40), size=(88, 88)),
             [{"type": "Shape", "color": ACCENT, "kind": RING, "thickness": 9, "startAngle": 90, "sweep": 270,
               "roundCaps": True, "raycastTarget": False}, {"type": "UIRotation"}]),
        node("Label", rect(pos=(0, -60), size=(800, 56)), text(size=32, color=INK2, key="LOADING")),
    ])


def vertical_list(name, top, bottom, pad_top=16, pad_bottom=56, scroll="ScrollRectNested"):
    # The clear ground catches drags that start between the cards.
    return node(name, rect((0, 0), (1, 1), (0.5, 0.5), (0, (bottom - top) / 2), (0, -(top + bottom))), [
        shape("#FFFFFF00", ROUNDED, 0),
        {"type": scroll, "horizontal": False, "vertical": True, "movementType": ELASTIC, "decelerationRate": 0.135},
        {"type": "RecycledScroller", "orientation": VERTICAL, "spacing": 0, "paddingStart": pad_top,
         "paddingEnd": pad_bottom, "lookAhead": 240},
        {"type": "RectMask2D"},
    ])


def level_list_view():
    # The page is the vertical list itself, so the pager is its grandparent (through the pager's
    # content) and a sideways drag goes up to it.
    page = vertical_list("LevelListView", 0, 0)
    page["rect"] = rect((0, 0), (0, 1), (0, 0.5), (0, 0), (1080, 0))
    page["components"].append({"type": "LevelListView", "cellIdentifier": "Page", "scroller": ""})
    return page


def nav_cell_view():
    return node("NavCellView", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (150, 0)),
                [{"type": "NavCellView", "cellIdentifier": "Tab", "chapterText": "Label", "bgImage": "Bg",
                  "navBtn": ""}, shape("#FFFFFF00", ROUNDED, 0), button(0.95)], [
        node("Bg", rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-8, -24)), [shape(ACCENT, ROUNDED, -1, raycast=False)]),
        node("Label", full(), text(size=32, color=INK2, bold=True, wrap=False)),
    ])


def library_panel():
    nav_top = HEADER
    nav_h = 112
    pager_top = nav_top + nav_h + 8
    return node("LibraryPanel", full(), [{"type": "LibraryPanelCtrl", "navCellControl": "NavBar",
                                          "levelListControl": "Pager"}, panel_area()], [
        panel_header("LIBRARY"),
        node("PreText", rect(size=(10, 10)), text(size=32, color="#00000000", bold=True, wrap=False)),
        node("NavBar", rect((0, 1), (1, 1), (0.5, 1), (0, -nav_top), (0, nav_h)), [
            {"type": "ScrollRect", "horizontal": True, "vertical": False, "movementType": ELASTIC,
             "decelerationRate": 0.135},
            {"type": "RecycledScroller", "orientation": HORIZONTAL, "spacing": 8, "paddingStart": 40,
             "paddingEnd": 40, "lookAhead": 120},
            {"type": "NavCellControl", "preText": "PreText", "hScroller": "NavBar"},
            {"type": "RectMask2D"},
        ]),
        node("Pager", rect((0, 0), (1, 1), (0.5, 0.5), (0, (TAB_BAR - pager_top) / 2), (0, -(pager_top + TAB_BAR))), [
            {"type": "ScrollRectPage", "horizontal": True, "vertical": False, "movementType": ELASTIC,
             "inertia": False, "Threshold": 160},
            {"type": "RecycledScroller", "orientation": HORIZONTAL, "spacing": 0, "paddingStart": 0, "paddingEnd": 0,
             "lookAhead": 0},
            {"type": "LevelListControl", "hScroller": "Pager", "page": "Pager", "hScrollerTweenTime": 0.25,
             "hScrollerTweenType": 2},
            {"type": "RectMask2D"},
        ]),
    ])


def cate_level_list_panel():
    return node("CateLevelListPanel", full(), [
        {"type": "CateLevelListPanelCtrl", "popupType": POPUP_RIGHT, "container": "Container", "interval": 0.25,
         "cateLevelControl": "Container/List", "titleText": "Container/Header/Title",
         "backBtn": "Container/Header/BackBtn", "cancelButton": "Container/Header/BackBtn"}], [
        node("Container", full(), [shape(GROUND, ROUNDED, 0)], [
            node("Header", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, HEADER)), None, [
                round_button("BackBtn", rect((0, 0), pivot=(0, 0), pos=(40, 28), size=(96, 96)), "back"),
                node("Title", rect((0, 0), (1, 0), (0, 0), (168, 36), (-208, 72)),
                     text(size=50, bold=True, align=MIDDLE_LEFT, wrap=False)),
            ]),
            node("List", rect((0, 0), (1, 1), (0.5, 0.5), (0, -HEADER / 2), (0, -HEADER)), [
                shape("#FFFFFF00", ROUNDED, 0),
                {"type": "ScrollRectCustom", "horizontal": False, "vertical": True, "movementType": ELASTIC,
                 "decelerationRate": 0.135},
                {"type": "RecycledScroller", "orientation": VERTICAL, "spacing": 0, "paddingStart": 16,
                 "paddingEnd": 56, "lookAhead": 240},
                {"type": "CateLevelListControl", "vScroller": "Container/List"},
                {"type": "RectMask2D"},
            ]),
        ]),
    ])


def works_tab(name, x, key):
    path = "WorksTabs/" + name
    return node(name, rect((x, 0), (x + 1 / 3, 1), (0.5, 0.5), (0, 0), (-12, -16)),
                [shape("#FFFFFF00", ROUNDED, -1), button(0.96),
                 {"type": "UISelectableWithTextColor", "selectImage": path + "/On", "text": path + "/Label",
                  "selectColor": WHITE, "unselectColor": INK2}], [
        node("On", full(), [shape(ACCENT, ROUNDED, -1, raycast=False)]),
        node("Label", full(), text(size=32, color=INK2, bold=True, key=key, wrap=False)),
    ])


def works_panel():
    tabs_top, tabs_h = HEADER, 112
    grid = vertical_list("List", tabs_top + tabs_h + 16, TAB_BAR, scroll="ScrollRect")
    grid["components"].append({"type": "WorksLevelCellControl", "vScroller": "List",
                               "cellViewPrefab": "WorksLevelCellView", "cellViewThreePrefab": "WorksLevelCellThreeView"})
    return node("WorksPanel", full(), [{"type": "WorksPanelCtrl", "noDataObj": "Empty", "noDataText": "Empty/Desc",
                                        "optionBtn": "Header/OptionBtn", "worksLevelCellControl": "List",
                                        "inProgressBtn": "WorksTabs/InProgress", "finishedBtn": "WorksTabs/Finished",
                                        "collectionBtn": "WorksTabs/Collection"}, panel_area()], [
        node("Header", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, HEADER)), None, [
            node("Title", rect((0, 0), (1, 0), (0, 0), (56, 24), (-232, 80)),
                 text(size=56, bold=True, align=MIDDLE_LEFT, key="WORKS", wrap=False)),
            round_button("OptionBtn", rect((1, 0), pivot=(1, 0), pos=(-40, 16), size=(96, 96)), "options"),
        ]),
        node("WorksTabs", rect((0, 1), (1, 1), (0.5, 1), (0, -tabs_top), (-80, tabs_h)),
             [shape("#ECEDF3FF", ROUNDED, -1, raycast=False),
              wide_rect((0, 1), (0, 1), (0, 1), (40, -tabs_top), (WIDE_POPUP, tabs_h))], [
            works_tab("InProgress", 0, "IN_PROGRESS"),
            works_tab("Finished", 1 / 3, "FINISHED"),
            works_tab("Collection", 2 / 3, "FAVORITES"),
        ]),
        grid,
        node("Empty", rect(pos=(0, -150), size=(880, 520)), [shape(WHITE, ROUNDED, 48, shadow=True, blur=40,
                                                                   offset=(0, -8), shadowColor="#1E22331A")], [
            node("Badge", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -72), size=(160, 160)),
                 [shape(ACCENT_SOFT, CIRCLE, raycast=False)], [node("Icon", rect(size=(84, 84)), [icon("palette", ACCENT)])]),
            node("Desc", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 72), size=(760, 180)), text(size=34, color=INK2)),
        ], active=False),
    ])


def placeholder_panel(name, key, close, ic, body_key):
    return node(name, full(), [{"type": "GalleryPlaceholderPanel", "closeMessage": close}, panel_area()], [
        panel_header(key),
        node("Empty", rect(pos=(0, 80), size=(880, 520)), [shape(WHITE, ROUNDED, 48, shadow=True, blur=40,
                                                                   offset=(0, -8), shadowColor="#1E22331A")], [
            node("Badge", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -72), size=(160, 160)),
                 [shape(ACCENT_SOFT, CIRCLE, raycast=False)], [node("Icon", rect(size=(84, 84)), [icon(ic, ACCENT)])]),
            node("Desc", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 72), size=(760, 180)), text(size=34, color=INK2, key=body_key)),
        ]),
    ])


# ---------------------------------------------------------------- home

OUT_CUBIC = 5
HOME_TEXT = "#6B7183FF"


def home_panel():
    lst = vertical_list("List", HEADER, TAB_BAR, pad_top=0, pad_bottom=32, scroll="ScrollRectCustom")
    lst["components"].append({"type": "HomeListControl", "vScroller": "List"})
    return node("HomePanel", full(), [{"type": "HomePanelCtrl", "homeListControl": "List",
                                       "titleText": "Header/Title"}, panel_area()], [panel_header("HOME"), lst])


def text_cell_view():
    # Date and section titles: the text sits high in its row, close to what it introduces below.
    return node("TextCellView", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 100)),
                [{"type": "TextCellView", "cellIdentifier": "Text", "cellText": "Label"}], [
        node("Label", rect((0, 1), (1, 1), (0.5, 1), (0, -2), (-112, 64)),
             text(size=30, color=INK, align=MIDDLE_LEFT, wrap=False)),
    ])


def indicator_dot():
    return node("IndicatorDot", rect(size=(14, 14)), [shape(WHITE, ROUNDED, -1, raycast=False)])


def top_bar_cell_view():
    # One banner: a rounded card of the banner picture (1080 x 400, the card keeps its shape)
    # with a tag naming what a tap does.
    return node("TopBarCellView", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (1080, 0)),
                [{"type": "TopBarCellView", "cellIdentifier": "Banner", "button": "Card",
                  "previewImage": "Card/Preview", "captionText": "Card/Tag/Label", "captionTag": "Card/Tag"}], [
        node("Card", rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (-80, -30)),
             [shape(WHITE, ROUNDED, 40, shadow=True, blur=28, offset=(0, -8), shadowColor="#1E223324"), button(0.98)], [
            node("Preview", full(), [{"type": "RawImage", "cornerRadius": 40, "raycastTarget": False}]),
            node("Tag", rect((0, 1), pivot=(0, 1), pos=(28, -26), size=(220, 56)),
                 [shape("#FFFFFFF2", ROUNDED, -1, raycast=False, shadow=True, blur=14, offset=(0, -3),
                        shadowColor="#1E22331F")],
                 [node("Label", full(), text(size=26, color=ACCENT, bold=True, wrap=False))], active=False),
        ]),
    ])


def top_bar_list_cell_view():
    return node("TopBarListCellView", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 400)),
                [{"type": "TopBarListCellView", "cellIdentifier": "TopBar", "page": "Banners",
                  "indicatorCtrl": "Dots", "hScroller": "Banners", "cellViewTemplate": "TopBarCellView",
                  "hScrollerTweenTime": 0.3, "hScrollerTweenType": OUT_CUBIC}], [
        node("Banners", full(), [
            {"type": "HomeCarouselPage", "horizontal": True, "vertical": False, "movementType": ELASTIC,
             "inertia": False, "Threshold": 120},
            {"type": "RecycledScroller", "orientation": HORIZONTAL, "spacing": 0, "paddingStart": 0,
             "paddingEnd": 0, "lookAhead": 0},
        ]),
        # The dots ride on the card's lower edge, on a dark glass pill so white reads on any banner.
        node("Dots", rect((0.5, 0), pivot=(0.5, 0.5), pos=(0, 48), size=(0, 34)),
             [shape("#1E223340", ROUNDED, -1, raycast=False),
              {"type": "IndicatorPanelCtrl", "indicatorPrefab": "IndicatorDot"}]),
    ])


def prom_cell(i):
    name = "Prom%d" % i
    return node(name, rect((0, 1), pivot=(0.5, 1), pos=(135 + 270 * i, -92), size=(250, 292)),
                [shape("#FFFFFF00", ROUNDED, 0), button(0.94),
                 {"type": "PromCellCtrl", "thumbnail": name + "/Thumb", "nameText": name + "/Name",
                  "button": name}], [
        node("Ring", rect((0.5, 1), pivot=(0.5, 1), pos=(0, 0), size=(216, 216)), [ring(ACCENT, 6)]),
        node("Shade", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -12), size=(192, 192)),
             [shape(WHITE, CIRCLE, raycast=False, shadow=True, blur=18, offset=(0, -4), shadowColor="#1E22331F")]),
        node("Thumb", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -12), size=(192, 192)),
             [{"type": "RawImage", "cornerRadius": 96, "raycastTarget": False}]),
        node("Name", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -232), size=(250, 52)),
             text(size=28, color=INK, bold=True, wrap=False)),
    ], active=False)


def prom_list_cell_view():
    cells = [prom_cell(i) for i in range(4)]
    return node("PromListCellView", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 400)),
                [{"type": "PromListCellView", "cellIdentifier": "Prom", "titleText": "Title",
                  "promCellList": ["Prom%d" % i for i in range(4)]}], [
        node("Title", rect((0, 1), (1, 1), (0.5, 1), (0, -10), (-112, 72)),
             text(size=50, color=INK, align=MIDDLE_LEFT, key="HOME_THEMES", wrap=False)),
    ] + cells)


def more_cell_view():
    return node("MoreCellView", rect((0, 1), (1, 1), (0.5, 1), (0, 0), (0, 350)),
                [{"type": "RecycledCellView", "cellIdentifier": "More"}], [
        node("Card", rect((0, 0.5), (1, 0.5), (0.5, 0.5), (0, 0), (-80, 300)), [shape(ACCENT_SOFT, ROUNDED, 40)], [
            node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -36), size=(900, 60)),
                 text(size=42, bold=True, key="MORE_TITLE", wrap=False)),
            node("Desc", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -100), size=(900, 48)),
                 text(size=30, color=INK2, key="MORE_DESC", wrap=False)),
            dict(pill_button("MoreBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 36), size=(520, 104)), "MORE_BTN"),
                 components=[shape(ACCENT, ROUNDED, -1, shadow=True, blur=24, offset=(0, -6), shadowColor="#6C5CE740"),
                             button(), {"type": "MorePanelCtrl", "button": "Card/MoreBtn"}]),
        ]),
    ])


def import_panel():
    # The photo becomes a picture: preview with the photo in its corner, the detail in three steps,
    # the zone count, Start. The veil over the preview shows the work and its cancel button.
    frame = 880
    detail = []
    for i, (name, key) in enumerate((("LowBtn", "IMPORT_DETAIL_LOW"), ("MidBtn", "IMPORT_DETAIL_MID"),
                                      ("HighBtn", "IMPORT_DETAIL_HIGH"))):
        detail.append(node(name, rect((0.5, 0.5), pivot=(0.5, 0.5), pos=((i - 1) * 284, 0), size=(268, 96)),
                           [shape(ACCENT_SOFT, ROUNDED, -1), button(0.95)],
                           [node("Label", full(), text(size=32, color=ACCENT, bold=True, key=key, wrap=False))]))
    busy = node("Busy", full(), [shape("#FFFFFFD9", ROUNDED, 40, raycast=True)], [
        node("Status", rect(pos=(0, 110), size=(760, 64)), text(size=38, bold=True)),
        node("ProgressRect", rect(pos=(0, 30), size=(600, 20)), [shape(TRACK, ROUNDED, -1, raycast=False)],
             [node("ProgressBar", rect((0, 0), (0, 1), (0, 0.5), (0, 0), (0, 0)),
                   [shape(ACCENT, ROUNDED, -1, raycast=False)], active=False)]),
        node("Percent", rect(pos=(0, -20), size=(600, 48)), text("0%", 30, INK2, True, wrap=False)),
        pill_button("CancelBtn", rect(pos=(0, -130), size=(420, 104)), "CANCEL", WHITE, ACCENT, 32),
    ], active=False)
    preview = node("Frame", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -152), size=(frame, frame)),
                   [shape("#F1F2F7FF", ROUNDED, 40, raycast=False)], [
        node("Preview", rect(size=(frame - 48, frame - 48)),
             [{"type": "RawImage", "cornerRadius": 12, "raycastTarget": False}], active=False),
        node("PhotoCard", rect((0, 0), pivot=(0, 0), pos=(24, 24), size=(232, 232)),
             [shape(WHITE, ROUNDED, 24, shadow=True, blur=24, offset=(0, -4), shadowColor="#1E223333",
                    raycast=False)], [
            node("PhotoBox", rect(size=(216, 216)), None, [
                node("Photo", rect(size=(216, 216)),
                     [{"type": "RawImage", "cornerRadius": 16, "raycastTarget": False}], active=False),
            ]),
        ]),
        busy,
    ])
    card_node = card("Card", (960, 1560), [
        close_button(),
        node("Title", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -52), size=(700, 72)),
             text(size=48, bold=True, key="IMPORT_TITLE")),
        preview,
        node("Zones", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -1052), size=(860, 52)), text(size=32, color=INK2)),
        node("DetailTitle", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -1120), size=(860, 48)),
             text(size=30, color=INK2, bold=True, key="IMPORT_DETAIL")),
        node("Detail", rect((0.5, 1), pivot=(0.5, 1), pos=(0, -1176), size=(860, 104)),
             [shape("#F1F2F7FF", ROUNDED, -1, raycast=False)], detail),
        # The painter's own paints: a palette file instead of the photo's own colours.
        node("PaletteBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 196), size=(860, 72)), [button(0.97)], [
            node("Icon", rect((0, 0.5), pivot=(0, 0.5), pos=(0, 0), size=(48, 48)), [icon("palette", ACCENT)]),
            node("Label", rect((0, 0), (1, 1), (0, 0.5), (28, 0), (-56, 0)),
                 text(size=30, color=ACCENT, bold=True, key="IMPORT_PALETTE", wrap=False)),
        ]),
        pill_button("StartBtn", rect((0.5, 0), pivot=(0.5, 0), pos=(0, 64), size=(640, 116)), "START"),
    ])
    f = "Card/Frame/"
    return popup("ImportPanel", {
        "type": "ImportPanelCtrl", "titleText": "Card/Title", "previewFrame": "Card/Frame",
        "previewImage": f + "Preview", "photoImage": f + "PhotoCard/PhotoBox/Photo", "busyObj": f + "Busy",
        "statusText": f + "Busy/Status", "progressBar": f + "Busy/ProgressRect/ProgressBar",
        "percentText": f + "Busy/Percent", "cancelBtn": f + "Busy/CancelBtn", "zoneText": "Card/Zones",
        "lowBtn": "Card/Detail/LowBtn", "midBtn": "Card/Detail/MidBtn", "highBtn": "Card/Detail/HighBtn",
        "startBtn": "Card/StartBtn", "closeBtn": "Card/CloseBtn", "paletteBtn": "Card/PaletteBtn",
        "paletteText": "Card/PaletteBtn/Label"}, card_node)


def write(name, tree):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(tree, f, indent=1, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write("PaintUI", paint_ui())
    write("FloatWarning", float_warning("FloatWarning", 400, 480, bottom=True))
    write("FloatDownWarning", float_warning("FloatDownWarning", 760, 600))
    write("ConfirmWarning", confirm_warning())
    write("DialogWarning", dialog_warning())
    write("FirstLevelNotify", first_level_notify())
    write("GDPRWarning", gdpr_warning())
    write("VideoExport", video_export())
    write("ImportPanel", import_panel())
    write("NotifyWithTexture", notify_with_texture())
    write("WinFx", winfx())
    write("SideFloatNotify", side_float_notify())
    write("OptionWindow", option_window())
    write("RateDialog", rate_dialog())
    write("LaunchScene", launch_scene())
    write("GalleryScene", gallery_scene())
    write("LibraryPanel", library_panel())
    write("NavCellView", nav_cell_view())
    write("LevelListView", level_list_view())
    write("LevelCellView", level_row(False))
    write("LevelCellThreeView", level_row(True))
    write("LevelCellWideView", level_wide_row())
    write("LoadingCellView", loading_cell())
    write("CateLevelListPanel", cate_level_list_panel())
    write("HomePanel", home_panel())
    write("TextCellView", text_cell_view())
    write("IndicatorDot", indicator_dot())
    write("TopBarCellView", top_bar_cell_view())
    write("TopBarListCellView", top_bar_list_cell_view())
    write("PromListCellView", prom_list_cell_view())
    write("MoreCellView", more_cell_view())
    write("WorksPanel", works_panel())
    write("WorksLevelCellView", level_row(False, "Works"))
    write("WorksLevelCellThreeView", level_row(True, "Works"))
    write("WorksLevelCellWideView", level_wide_row("Works"))
    write("AboutWindow", about_window())
