#version 330 core

layout(location = 0) in vec2 aPos;

uniform float uNDCNearClip;
uniform vec2 uTexCoordMultiplier = vec2(1.0);

out vec2 pTexCoords;

void main() {
    pTexCoords = uTexCoordMultiplier * (aPos / 2.0 + 0.5);
    // On the near plane, so no depth setting of the simulator can clip the quad.
    gl_Position = vec4(aPos.x, aPos.y, uNDCNearClip, 1.0);
}
