#version 330 core

in vec2 vCenter;
in vec4 vColor;
in float vRadius;

const float smoothingBorder = 1.0;

out vec4 fragColor;

void main() {
    float distanceToCenter = distance(gl_FragCoord.xy, vCenter);
    if (distanceToCenter > vRadius + smoothingBorder) {
        discard;
    }
    float coverage = 1.0 - smoothstep(vRadius, vRadius + smoothingBorder, distanceToCenter);
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
