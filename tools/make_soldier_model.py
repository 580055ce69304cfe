#!/usr/bin/env python3
"""Writes the vanilla soldier model and the shared soldier animation set.

    tools/make_soldier_model.py [package folder]

The package folder defaults to media/packages/vanilla; the files go to its
models/ folder: soldier.xml (skeleton, sticks, voxel binding groups) and
soldier_animations.xml. Positions are in model units, 32 to a metre.

The animation set is ordered: soldiers, weapons and vehicle seats refer to
animations by position, so new animations are appended, never inserted; the
soldier states play ids 0 to 67 (a larger id stops the server).
"""

import math
import os
import sys

UNIT = 32.0

# Bone name, rest position in metres (x to the soldier's left, z forward),
# body area (2 upper body, 1 spine, 0 lower body). The order is the particle
# layout the skeleton code reads: 1 top of the spine, 2 and 3 shoulders,
# 4 and 5 elbows, 8 pelvis, 9 and 10 hips, 11 and 12 knees.
#
# The hands hold a rifle at the chest: the server points a two-handed weapon
# from the right hand to the left, so the left hand sits straight ahead of
# the right one (along z); a weapon pointing aside from the aim refuses to
# fire.
BONES = [
    ("head", (0.0, 1.75, 0.0), 2),
    ("neck", (0.0, 1.5, 0.0), 2),
    ("rightshoulder", (-0.2, 1.45, 0.0), 2),
    ("leftshoulder", (0.2, 1.45, 0.0), 2),
    ("rightelbow", (-0.22, 1.15, 0.1), 2),
    ("leftelbow", (0.12, 1.15, 0.3), 2),
    ("righthand", (-0.06, 1.3, 0.3), 2),
    ("lefthand", (-0.06, 1.32, 0.62), 2),
    ("pelvis", (0.0, 0.95, 0.0), 0),
    ("righthip", (-0.12, 0.9, 0.0), 0),
    ("lefthip", (0.12, 0.9, 0.0), 0),
    ("rightknee", (-0.12, 0.5, 0.03), 0),
    ("leftknee", (0.12, 0.5, 0.03), 0),
    ("rightfoot", (-0.12, 0.05, 0.0), 0),
    ("leftfoot", (0.12, 0.05, 0.0), 0),
    ("midspine", (0.0, 1.2, 0.0), 1),
]

STICKS = [
    (0, 1), (1, 2), (1, 3), (2, 4), (4, 6), (3, 5), (5, 7), (1, 15), (15, 8), (8, 9),
    (8, 10), (9, 11), (11, 13), (10, 12), (12, 14), (2, 3), (9, 10), (2, 15), (3, 15),
]
# The sticks that carry a visible body part.
VOXEL_GROUPS = list(range(15))

# Motion styles: how the pose changes over an animation.
STILL, WALK, RUN, CROUCH, CROUCH_MOVE, PRONE, PRONE_MOVE, ARMS, JUMP, DOWN = range(10)

# (name, style, end time, loop, speed, speed spread, controls as
# (time, key, value)). Position = animation id: the soldier states play
# fixed ids (walking 0, throwing self over 5, falling 6, arriving on the
# ground 7, jumping 8, lifting up 9, the grenade throw 10, the knife swing
# 16, going prone 17 and 46, leaving prone 19, ladders 22 to 24, swimming 25
# and 26, crawling 34, surrendering 38, weapon change 41 and 56, holding 43,
# being stunned 49, the weaponless moves 60 to 63, sky diving 65, wounded 66
# and 67). What a state waits for is there: the end of a non-looping
# animation, a stroke (push) of a crawl or swim, the bounce of a jump, the
# hit_ground of a landing, the swing and action of a knife, the action of a
# throw.
ANIMATIONS = [
    ("weaponless_walking", WALK, 1.0, 1, 1.0, 0.1, []),                      # 0
    ("hold", STILL, 1.0, 1, 1.0, 0.0, []),                                   # 1
    ("running", RUN, 0.6, 1, 1.0, 0.1, []),                                  # 2
    ("crouching", CROUCH, 1.0, 1, 1.0, 0.0, []),                             # 3
    ("walking_backwards", WALK, 1.0, 1, -1.0, 0.0, []),                      # 4
    ("throwing_self_over", JUMP, 0.6, 0, 1.0, 0.0, [(0.55, "stop", 0)]),     # 5
    ("falling", STILL, 1.0, 1, 1.0, 0.0, []),                                # 6
    ("arriving_ground", DOWN, 0.4, 0, 1.0, 0.0, [(0.1, "hit_ground", 0)]),   # 7
    ("jumping", JUMP, 0.5, 0, 1.0, 0.0, [(0.2, "bounce", 0), (0.45, "stop", 0)]),  # 8
    ("lifting_up", JUMP, 0.8, 0, 1.0, 0.0, [(0.7, "stop", 0)]),              # 9
    ("throwing_grenade", ARMS, 0.8, 0, 1.0, 0.0, [(0.45, "action", 0), (0.75, "stop", 0)]),  # 10
    ("throwing", ARMS, 0.8, 0, 1.0, 0.0, [(0.45, "action", 0), (0.75, "stop", 0)]),  # 11
    ("throwing_crouched", ARMS, 0.8, 0, 1.0, 0.0, [(0.45, "action", 0), (0.75, "stop", 0)]),  # 12
    ("throwing_prone", ARMS, 0.9, 0, 1.0, 0.0, [(0.5, "action", 0), (0.85, "stop", 0)]),  # 13
    ("stabbing", ARMS, 0.6, 0, 1.0, 0.0, [(0.25, "swing", 0), (0.35, "action", 0), (0.55, "stop", 0)]),  # 14
    ("still_against_wall", STILL, 1.0, 1, 1.0, 0.0, []),                     # 15
    ("swinging_knife", ARMS, 0.6, 0, 1.0, 0.0, [(0.25, "swing", 0), (0.35, "action", 0), (0.55, "stop", 0)]),  # 16
    ("going_prone", DOWN, 0.7, 0, 1.0, 0.0, [(0.5, "hit_ground", 0), (0.65, "stop", 0)]),  # 17
    ("prone_still", PRONE, 1.0, 1, 1.0, 0.0, []),                            # 18
    ("leaving_prone", DOWN, 0.9, 0, -1.0, 0.0, [(0.85, "stop", 0)]),         # 19
    ("crouch_moving", CROUCH_MOVE, 1.0, 1, 1.0, 0.1, []),                    # 20
    ("crouch_moving_backwards", CROUCH_MOVE, 1.0, 1, -1.0, 0.0, []),         # 21
    ("climbing_ladder", WALK, 0.8, 1, 1.0, 0.0, []),                         # 22
    ("climbing_ladder_still", STILL, 1.0, 1, 1.0, 0.0, []),                  # 23
    ("weaponless_ending_climbing_up_ladder", JUMP, 0.7, 0, 1.0, 0.0, [(0.65, "stop", 0)]),  # 24
    ("treading_water", STILL, 1.2, 1, 1.0, 0.0, []),                         # 25
    ("swimming", PRONE_MOVE, 1.2, 1, 1.0, 0.1, [(0.3, "push", 0), (0.9, "push", 0)]),  # 26
    ("reloading", ARMS, 1.5, 0, 1.0, 0.0, [(0.5, "magazine", 0), (1.2, "reload", 0), (1.45, "stop", 0)]),  # 27
    ("reloading_crouched", ARMS, 1.5, 0, 1.0, 0.0, [(0.5, "magazine", 0), (1.2, "reload", 0), (1.45, "stop", 0)]),  # 28
    ("reloading_prone", ARMS, 1.8, 0, 1.0, 0.0, [(0.6, "magazine", 0), (1.4, "reload", 0), (1.75, "stop", 0)]),  # 29
    ("cycling", ARMS, 0.5, 0, 1.0, 0.0, [(0.2, "cycle_part", 0), (0.4, "cycle", 0)]),  # 30
    ("recoil", ARMS, 0.2, 0, 1.0, 0.0, [(0.0, "shoot", 0)]),                 # 31
    ("hold_casual", STILL, 2.0, 1, 1.0, 0.0, []),                            # 32
    ("saluting", ARMS, 1.2, 0, 1.0, 0.0, [(1.1, "stop", 0)]),                # 33
    ("prone_moving", PRONE_MOVE, 1.0, 1, 1.0, 0.1, [(0.25, "push", 0), (0.75, "push", 0)]),  # 34
    ("pointing", ARMS, 1.0, 0, 1.0, 0.0, [(0.9, "stop", 0)]),                # 35
    ("waving", ARMS, 1.0, 0, 1.0, 0.0, [(0.9, "stop", 0)]),                  # 36
    ("talking_on_radio", ARMS, 2.0, 0, 1.0, 0.0, [(1.9, "stop", 0)]),        # 37
    ("surrendering", ARMS, 1.0, 0, 1.0, 0.0, [(0.9, "stop", 0)]),            # 38
    ("being_healed", DOWN, 2.0, 0, 1.0, 0.0, [(1.9, "stop", 0)]),            # 39
    ("getting_in_vehicle", JUMP, 0.6, 0, 1.0, 0.0, [(0.5, "stop", 0)]),      # 40
    ("changing_weapon_out", ARMS, 0.4, 0, 1.0, 0.0, [(0.35, "strong_hand", 0)]),  # 41
    ("leaving_vehicle", JUMP, 0.5, 0, 1.0, 0.0, [(0.4, "stop", 0)]),         # 42
    ("weaponless_hold", STILL, 1.0, 1, 1.0, 0.0, []),                        # 43
    ("hold_on_wall", STILL, 1.0, 1, 1.0, 0.0, []),                           # 44
    ("kneeling", CROUCH, 1.0, 1, 1.0, 0.0, []),                              # 45
    ("diving", JUMP, 1.0, 0, 1.0, 0.0, [(0.6, "hit_ground", 0), (0.95, "stop", 0)]),  # 46
    ("dropping", ARMS, 0.5, 0, 1.0, 0.0, [(0.25, "weak_hand", 0), (0.45, "stop", 0)]),  # 47
    ("planting", CROUCH, 1.2, 0, 1.0, 0.0, [(0.8, "action", 0), (1.1, "stop", 0)]),  # 48
    ("stunned", DOWN, 1.2, 0, 1.0, 0.0, [(1.1, "stop", 0)]),                 # 49
    ("celebrating", ARMS, 1.5, 1, 1.0, 0.2, []),                             # 50
    ("leaving_wounded", DOWN, 1.5, 0, -1.0, 0.0, [(1.4, "stop", 0)]),        # 51
    ("dying", DOWN, 1.0, 0, 1.0, 0.1, [(0.9, "hit_ground", 0)]),             # 52
    ("pushing", ARMS, 0.5, 0, 1.0, 0.0, [(0.25, "push", 0), (0.45, "stop", 0)]),  # 53
    ("using_binoculars", STILL, 1.0, 1, 1.0, 0.0, []),                       # 54
    ("sitting", CROUCH, 1.0, 1, 1.0, 0.0, []),                               # 55
    ("changing_weapon_in", ARMS, 0.4, 0, 1.0, 0.0, [(0.05, "strong_hand", 0), (0.35, "stop", 0)]),  # 56
    ("driving", CROUCH, 1.0, 1, 1.0, 0.0, []),                               # 57
    ("manning_gun", STILL, 1.0, 1, 1.0, 0.0, []),                            # 58
    ("riding", CROUCH, 1.0, 1, 1.0, 0.0, []),                                # 59
    ("weaponless_running", RUN, 0.6, 1, 1.0, 0.1, []),                       # 60
    ("weaponless_crouch_moving", CROUCH_MOVE, 1.0, 1, 1.0, 0.1, []),         # 61
    ("weaponless_crouching", CROUCH, 1.0, 1, 1.0, 0.0, []),                  # 62
    ("weaponless_prone_still", PRONE, 1.0, 1, 1.0, 0.0, []),                 # 63
    ("crawling_down", PRONE_MOVE, 0.9, 0, -1.0, 0.0, [(0.85, "stop", 0)]),   # 64
    ("skydiving", PRONE, 1.0, 1, 1.0, 0.0, []),                              # 65
    ("wounded", PRONE, 1.4, 1, 1.0, 0.0, []),                                # 66
    ("wounded_crawling", PRONE_MOVE, 1.4, 1, 1.0, 0.0, [(0.35, "push", 0), (1.05, "push", 0)]),  # 67
]


def rest_pose():
    return [list(position) for _, position, _ in BONES]


def lowered(pose, drop, lean):
    """The upper body moved down by drop and forward by lean; legs bent."""
    for index, position in enumerate(pose):
        if index in (13, 14):
            continue
        if index in (11, 12):
            position[1] -= drop * 0.5
            position[2] += drop * 0.6
        else:
            position[1] -= drop
            position[2] += lean * (position[1] - 0.5)


# Elbows and hands lying down: the rifle rests ahead of the head, pointing
# forward like the standing hold.
PRONE_ARMS = {
    4: (-0.25, 0.08, 0.75),
    5: (0.15, 0.08, 0.9),
    6: (-0.1, 0.25, 0.85),
    7: (-0.1, 0.27, 1.2),
}


def prone(pose):
    """Lying face down along z: height becomes forward distance."""
    for position in pose:
        height = position[1]
        position[1] = 0.15 + position[2] * 0.3
        position[2] = height - 0.9
    for index, position in PRONE_ARMS.items():
        pose[index] = list(position)


def stepped(pose, phase, stride):
    """Legs swung by the phase (-1..1); the arms keep the rifle's hold."""
    swing = stride * phase
    for index, sign in ((11, 1), (13, 1), (12, -1), (14, -1)):
        scale = 0.5 if index in (11, 12) else 1.0
        pose[index][2] += sign * swing * scale
    bob = abs(phase) * stride * 0.02
    for position in pose:
        position[1] += bob


def pose_at(style, t):
    """The pose of a style at the animation's fraction t (0..1)."""
    pose = rest_pose()
    phase = math.sin(t * 2.0 * math.pi)
    if style == STILL:
        pose[0][1] += 0.01 * phase
    elif style == WALK:
        stepped(pose, phase, 0.25)
    elif style == RUN:
        lowered(pose, 0.05, 0.2)
        stepped(pose, phase, 0.45)
    elif style == CROUCH:
        lowered(pose, 0.35, 0.3)
    elif style == CROUCH_MOVE:
        lowered(pose, 0.3, 0.3)
        stepped(pose, phase, 0.2)
    elif style in (PRONE, PRONE_MOVE):
        if style == PRONE_MOVE:
            stepped(pose, phase, 0.15)
        prone(pose)
    elif style == ARMS:
        reach = math.sin(t * math.pi)
        for index in (4, 5):
            pose[index][1] += 0.2 * reach
        for index in (6, 7):
            pose[index][1] += 0.5 * reach
            pose[index][2] += 0.2 * reach
    elif style == JUMP:
        rise = math.sin(t * math.pi)
        lowered(pose, 0.2 * (1.0 - rise), 0.1)
        for position in pose:
            position[1] += 0.3 * rise
    elif style == DOWN:
        lowered(pose, 0.6 * t, 0.4 * t)
    return pose


def frame_times(style, end):
    count = 2 if style == STILL else 4
    return [end * i / count for i in range(count + 1)]


def number(value):
    text = "%.3f" % value
    text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def position_element(position, indent):
    return '%s<position x="%s" y="%s" z="%s" />' % (
        indent, number(position[0] * UNIT), number(position[1] * UNIT), number(position[2] * UNIT))


def write_model(path):
    lines = ['<?xml version="1.0" ?>',
             "<!-- Generated by tools/make_soldier_model.py: the vanilla soldier's skeleton. -->",
             "<model>", "  <skeleton>"]
    for bone_id, (name, position, area) in enumerate(BONES):
        lines.append('    <particle id="%d" name="%s" x="%s" y="%s" z="%s" invMass="1" bodyAreaHint="%d" />' % (
            bone_id, name, number(position[0] * UNIT), number(position[1] * UNIT), number(position[2] * UNIT),
            area))
    for a, b in STICKS:
        lines.append('    <stick a="%d" b="%d" />' % (a, b))
    lines.append("  </skeleton>")
    lines.append("  <skeletonVoxelBindings>")
    for index in VOXEL_GROUPS:
        lines.append('    <group constraintIndex="%d" />' % index)
    lines.append("  </skeletonVoxelBindings>")
    lines.append("</model>")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def write_animations(path):
    lines = ['<?xml version="1.0" ?>',
             "<!-- Generated by tools/make_soldier_model.py. Soldiers, weapons and vehicle seats name",
             "     animations by their position in this list (from 0): append, never insert. -->",
             "<animations>"]
    for animation_id, (name, style, end, loop, speed, spread, controls) in enumerate(ANIMATIONS):
        attributes = 'comment="%s" loop="%d" end="%s"' % (name, loop, number(end))
        if speed != 1.0:
            attributes += ' speed="%s"' % number(abs(speed))
        if spread:
            attributes += ' speed_spread="%s"' % number(spread)
        lines.append("  <animation %s> <!-- %d -->" % (attributes, animation_id))
        times = frame_times(style, end)
        if speed < 0.0:
            times_and_fractions = [(time, 1.0 - time / end) for time in times]
        else:
            times_and_fractions = [(time, time / end) for time in times]
        # Controls sit on frames: each at its own time, in a frame of its own
        # between the pose frames when it falls between them.
        frames = [(time, fraction, []) for time, fraction in times_and_fractions]
        for control_time, key, value in controls:
            match = [frame for frame in frames if abs(frame[0] - control_time) < 1e-6]
            if not match:
                before = max(i for i, frame in enumerate(frames) if frame[0] < control_time)
                after = frames[min(before + 1, len(frames) - 1)]
                share = (control_time - frames[before][0]) / max(after[0] - frames[before][0], 1e-6)
                fraction = frames[before][1] + (after[1] - frames[before][1]) * share
                match = [(control_time, fraction, [])]
                frames.insert(before + 1, match[0])
            match[0][2].append((key, value))
        for time, fraction, frame_controls in frames:
            lines.append('    <frame time="%s">' % number(time))
            for position in pose_at(style, fraction):
                lines.append(position_element(position, "      "))
            for key, value in frame_controls:
                lines.append('      <control key="%s" value="%d" />' % (key, value))
            lines.append("    </frame>")
        lines.append("  </animation>")
    lines.append("</animations>")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    package = sys.argv[1] if len(sys.argv) > 1 else os.path.join("media", "packages", "vanilla")
    folder = os.path.join(package, "models")
    os.makedirs(folder, exist_ok=True)
    write_model(os.path.join(folder, "soldier.xml"))
    write_animations(os.path.join(folder, "soldier_animations.xml"))


if __name__ == "__main__":
    main()
